// Moment descriptor: low-order spatial moments of the x- and y-derivative images of a
// normalised 21 x 21 patch, 20 values. Selected by the type bit DMOM in the region
// pipeline; it does not change a record's type.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

// Moment sums over the top-left (2r + 1) x (2r + 1) window of a float grey image, with
// centred coordinates y = row - r and x = column - r. The digits P, Q, R of a name give
// the sum of y^P * x^Q * I^R (I the pixel value). Each summand is the exact integer
// coordinate product converted to float times I (R = 1) or I * I (R = 2), added in
// single precision, rows then columns. Every window pixel counts (the patch mask is not
// read, but must exist). 0 when r is negative, the calling thread's patch_mask is null,
// the image is not a float grey image, or the window does not fit in the image.
float computMoment000(ImageContent* image, int r);  // pixel count (2r + 1)^2
float computMoment001(ImageContent* image, int r);
float computMoment002(ImageContent* image, int r);
float computMoment101(ImageContent* image, int r);
float computMoment011(ImageContent* image, int r);
float computMoment102(ImageContent* image, int r);
float computMoment012(ImageContent* image, int r);
float computMoment111(ImageContent* image, int r);
float computMoment201(ImageContent* image, int r);
float computMoment021(ImageContent* image, int r);
float computMoment121(ImageContent* image, int r);
float computMoment211(ImageContent* image, int r);
float computMoment301(ImageContent* image, int r);
float computMoment031(ImageContent* image, int r);
float computMoment112(ImageContent* image, int r);
float computMoment202(ImageContent* image, int r);
float computMoment022(ImageContent* image, int r);

// The record's vector becomes 20 values: the moments 101, 011, 102, 012, 111, 201, 021,
// 112, 202, 022 of the central-difference x-derivative (entries 0 .. 9), then of the
// y-derivative (10 .. 19), each divided by the pixel count 441 and weighted by
// mom_base; a value that is not finite (from extreme pixel values) is 0. A patch that
// is not a 21 x 21 float grey image prints one line and gives 20 zeros. The moments are
// not weighted: the mask is taken only so that the patch descriptors of the dispatch all
// have one form, and its values are not read. The form without the mask gives zeros
// (as every moment sum does) when the calling thread's patch_mask is null.
void computeMoments(ImageContent* patch, FeatureDescriptor* record, const ImageContent& mask);
void computeMoments(ImageContent* patch, FeatureDescriptor* record);

}  // namespace regdesc
