// The affine region pipeline: turns an affine region of an image into a normalised
// 21 x 21 patch per orientation (the region's ellipse resampled to a disc, smoothed when
// the region is large, photometrically normalised) and computes the descriptor a type
// code selects on each. Regions that cannot be normalised (degenerate or non-finite
// shape, centre far outside the image, or a normalised image beyond
// max_normalised_bytes) still yield their records, with zero descriptors.
#pragma once

#include <iostream>

#include <cstddef>
#include <functional>
#include <vector>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int normalised_patch_side = 21;
constexpr double normalised_region_margin = 1.414;  // the patch disc rotated anywhere fits
constexpr float smoothing_step = 1.3f;               // resampling steps above this smooth
// Peak memory of one region's normalised image (one float plane, smoothed in place).
constexpr std::size_t max_normalised_bytes = std::size_t{512} << 20;

// Side n of a region's normalised image: 2 floor(factor * 1.414 * s) + 1 (double
// product, truncated). -1 when s or factor is not finite and positive or the image would
// exceed max_normalised_bytes.
long long normalisedSide(float s, float factor);

// Resamples the region (centre x, y; scale s; shape matrix m; angle in radians, used when
// strictly inside (-pi, pi)) into a new n x n float image through the shape matrix times
// the rotation by angle, smooths it with sigma step / 1.3 when step > 1.3, and fills patch
// from its centre at scale 1 / step. step = (2 factor s + 1) / patch width. The caller
// owns and releases the returned image. A region that cannot be normalised prints one
// line, returns null and leaves patch and step unchanged.
ImageContent* normalizeAffine(ImageContent* image, float x, float y, float s, float angle,
                              float m11, float m12, float m21, float m22, float& step,
                              ImageContent* patch, float factor);

// A descriptor computation on a normalised 21 x 21 patch: fills the record's vector.
// compDesc with a fixed code is one; descriptors outside the dispatch are others. A
// PatchDescriber that weights samples reads the calling thread's patch_mask itself; a
// MaskedPatchDescriber receives the mask the pipeline normalises the patch with.
using PatchDescriber = std::function<void(ImageContent* patch, FeatureDescriptor* record)>;
using MaskedPatchDescriber =
    std::function<void(ImageContent* patch, FeatureDescriptor* record, const ImageContent& mask)>;

// Every form below that takes no mask reads the calling thread's patch_mask (the forms
// over a list refill it first); the forms with a mask (a 21 x 21 float image indexed
// [row][column] like the patch, see initPatchMask) use that one for the normalisation,
// the orientation estimate and the descriptor, and leave patch_mask alone.

// One region: normalizeAffine with the region's slots, then the inner form; the records
// of a region that cannot be normalised carry zero descriptors.
void computeAffineDescriptor(ImageContent* image, ImageContent* patch, int code,
                             FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                             float factor);
void computeAffineDescriptor(ImageContent* image, ImageContent* patch, int code,
                             FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                             float factor, const ImageContent& mask);

// Appends one new record per orientation to out: the region's own angle when it lies
// strictly inside (-pi, pi), else the dominant orientations of the patch (angle 0 when
// there is none). Each record is a copy of region with the descriptor of code computed on
// the normalised patch rotated by its angle. normalised null: one record, zeros.
void computeAffineDescriptor(ImageContent* normalised, ImageContent* patch, float step, int code,
                             FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out);
void computeAffineDescriptor(ImageContent* normalised, ImageContent* patch, float step, int code,
                             FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                             const ImageContent& mask);

// The forms above with any patch computation in place of compDesc with a code.
void computeAffineDescriptor(ImageContent* image, ImageContent* patch,
                             const PatchDescriber& describe, FeatureDescriptor* region,
                             std::vector<FeatureDescriptor*>& out, float factor);
void computeAffineDescriptor(ImageContent* normalised, ImageContent* patch, float step,
                             const PatchDescriber& describe, FeatureDescriptor* region,
                             std::vector<FeatureDescriptor*>& out);

// One region as a describing loop takes it: the outer computeAffineDescriptor, except
// that nothing is printed and that at most maxOrientations records are made when the
// orientations are estimated (0: one per dominant orientation). A region that cannot be
// normalised gives its one zero record, false, and its reason in problem (a short
// phrase such as "degenerate ellipse"; null when the region was normalised).
bool describeAffineRegion(ImageContent* image, ImageContent* patch, const PatchDescriber& describe,
                          FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                          float factor, std::size_t maxOrientations, const char*& problem);

// Every region of the list, in order; progress "\rdescriptor i of N    " every 100
// regions, then the number of new records and an end of line on standard output. On
// return the list holds the new records; the records it held are not released here.
// Without a mask, the calling thread's patch_mask is refilled with initPatchMask(21)
// first and used.
void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              int code, float factor);
void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              int code, float factor, const ImageContent& mask);
// regionOfRecord, when given, receives for every new record the index of its region;
// progress, the stream that receives the progress text (standard output by default).
void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              const PatchDescriber& describe, float factor,
                              std::vector<std::size_t>* regionOfRecord = nullptr,
                              std::ostream& progress = std::cout);
// The same with the regions shared among `threads` workers (1 or less: the calling
// thread alone), each thread with its own patch and patch mask, and the warning lines of
// regions that cannot be normalised sent to warnings. Records, regionOfRecord, the
// progress text and the warning lines are those of one thread, in region order, for
// every thread count. describe must be safe to call from several threads at once.
void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              const PatchDescriber& describe, float factor,
                              std::vector<std::size_t>* regionOfRecord, std::ostream& progress,
                              int threads, std::ostream& warnings);
// The same with one mask for every region on every thread (read only, so it may be
// shared); patch_mask is neither refilled nor read.
void computeAffineDescriptors(ImageContent* image, std::vector<FeatureDescriptor*>& regions,
                              const MaskedPatchDescriber& describe, const ImageContent& mask,
                              float factor, std::vector<std::size_t>* regionOfRecord,
                              std::ostream& progress, int threads, std::ostream& warnings);

// One patch given as its derivative images: one record per dominant orientation (or the
// single angle 0 when noRotation is non-zero; none when no orientation is dominant),
// described by the four-image compDesc.
void computeDescriptor(ImageContent* dx, ImageContent* dy, unsigned code,
                       FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                       int noRotation);
void computeDescriptor(ImageContent* dx, ImageContent* dy, unsigned code,
                       FeatureDescriptor* region, std::vector<FeatureDescriptor*>& out,
                       int noRotation, const ImageContent& mask);

}  // namespace regdesc
