// Spin image: a soft two-dimensional histogram of distance from the centre of a
// normalised patch (5 rings of 2 pixels) against intensity (10 bins of 25.6 grey
// levels), 50 values, each ring scaled to a sum of about 512. Selected by the type bit
// DSPIN in the region pipeline; it does not change a record's type.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int spin_rings = 5;
constexpr int spin_intensity_bins = 10;
constexpr int spin_length = spin_rings * spin_intensity_bins;  // entry ring * 10 + bin
constexpr double spin_ring_total = 512.0;                      // each ring's sum after scaling

// The record's vector becomes the spin image of the patch centred on pixel (10, 10):
// pixels at row and column offsets -10 .. 9 where mask is positive, at distance
// below 10 and with a value in (-25.6, 256), are shared bilinearly between the two
// nearest rings and bins. Each ring is then scaled to 512 and truncated to whole
// numbers; a ring that received nothing stays 0. A patch that is not a float grey image
// of 20 x 20 to 21 x 21 pixels (and no larger than the mask) prints one line and gives
// 50 zeros. The form without mask reads the calling thread's patch_mask.
void computeSpin(ImageContent* patch, FeatureDescriptor* record, const ImageContent& mask);
void computeSpin(ImageContent* patch, FeatureDescriptor* record);

}  // namespace regdesc
