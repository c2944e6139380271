// Shape context: Canny edge maps as sample weights for the SIFT and log-polar samplers.
#include <regdesc/descriptors/shape_context.h>

#include <iostream>

#include <regdesc/descriptors/log_polar_sampler.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/support/angles.h>
#include <regdesc/edges/canny_edges.h>

namespace regdesc {

namespace {

// Both sides must fit, because a sample is weighted by the mask entry at its own row and column. A
// smaller patch uses the mask's top-left corner.
bool fitsTheMask(const ImageContent* patch, const ImageContent& mask) {
  return patch->width <= mask.width && patch->height <= mask.height;
}

// Merges through region_kind_mask, so a region kind already in the type, such as DHESSIAN,
// survives.
void setShapeType(FeatureDescriptor* record) {
  record->setType(mergeType(record->getType(), region_kind_mask, DSHAPE));
}

}  // namespace

void computeShapeHistogram(ImageContent* patch, FeatureDescriptor* record) {
  computeShapeHistogram(patch, record, *patch_mask);
}

void computeShapeHistogram(ImageContent* patch, FeatureDescriptor* record,
                           const ImageContent& mask) {
  if (record == nullptr || !isFloatImage(patch)) return;
  // Length and type are set before the mask check, so a refused patch still leaves a typed record
  // of zeros.
  record->allocVec(shape_histogram_length);
  setShapeType(record);
  if (!fitsTheMask(patch, mask)) {
    std::cout << "computeShape: patch of " << patch->height << " x " << patch->width
              << " is larger than the patch mask" << std::endl;
    return;
  }
  ImageContent orientation(patch->height, patch->width, "float", 0.0f);
  ImageContent edges(patch->height, patch->width, "float", 0.0f);
  {
    // These three images are needed only until the edge map exists; the block frees them before
    // sampling. The order inside is fixed: gradAngle needs both derivatives, and cannyEdges needs
    // the magnitude as well.
    ImageContent gx(patch->height, patch->width, "float", 0.0f);
    ImageContent gy(patch->height, patch->width, "float", 0.0f);
    ImageContent magnitude(patch->height, patch->width, "float", 0.0f);
    dX2(patch, &gx);
    dY2(patch, &gy);
    gradAngle(&gx, &gy, &magnitude, &orientation);
    cannyEdges(&gx, &gy, &magnitude, &edges, shape_canny_low, shape_canny_high);
  }
  // The angle is a constant 0, so the record's own angle plays no part in the patch form.
  KeySample(record->vec, &edges, &orientation, 0.0f, sift_ori_bins, sift_index_size, sift_range,
            mask);
  normalizeFeature(record->vec, shape_histogram_length);
}

void computeShape(ImageContent* patch, FeatureDescriptor* record) {
  computeShape(patch, record, *patch_mask);
}

void computeShape(ImageContent* patch, FeatureDescriptor* record, const ImageContent& mask) {
  if (record == nullptr || !isFloatImage(patch)) return;
  // Handled apart from the normal path because projecting a zero histogram would give minus the
  // projected mean, not zeros. The second allocVec replaces the 128 zeros by 36.
  if (!fitsTheMask(patch, mask)) {
    computeShapeHistogram(patch, record, mask);  // prints the message
    record->allocVec(shape_length);
    return;
  }
  computeShapeHistogram(patch, record, mask);
  // Works in place: the 128 histogram values go in and 36 components come out, so the histogram
  // must be complete by now.
  record->pca(shape_length, sc_pca_avg, sc_pca_base);
}

void computeShape(ImageContent* gx, ImageContent* gy, ImageContent* magnitude,
                  ImageContent* orientation, FeatureDescriptor* record) {
  computeShape(gx, gy, magnitude, orientation, record, *patch_mask);
}

void computeShape(ImageContent* gx, ImageContent* gy, ImageContent* magnitude,
                  ImageContent* orientation, FeatureDescriptor* record, const ImageContent& mask) {
  if (record == nullptr || !isFloatImage(gx)) return;
  float angle = record->getAngle();
  const double given = angle;  // compared in double, like the pipeline's angle test
  // Written as a negated range test so that a NaN angle also becomes 0, which a plain test for
  // values outside the range would let through.
  if (!(given >= -angle_pi && given <= angle_pi)) angle = 0;
  record->allocVec(shape_log_polar_length);
  {
    // The edge map takes its size from gx, so the other three images must have that size too.
    ImageContent edges(gx->height, gx->width, "float", 0.0f);
    cannyEdges(gx, gy, magnitude, &edges, shape_canny_low, shape_canny_high);
    KeyLogPolSample(record->vec, &edges, orientation, angle, shape_ori_bins, shape_rings,
                    shape_sectors, mask);
  }
  normalizeFeature(record->vec, shape_log_polar_length);
  setShapeType(record);
}

}  // namespace regdesc
