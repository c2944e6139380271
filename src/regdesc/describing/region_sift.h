// The tool's SIFT of one region, sampled straight from the whole-image gradient
// images. It equals computeSift on the two (2s - 1)-sided patches that crop cuts
// around the region's integer centre with edge replication: every patch sample that
// lies beyond the image replicates a border sample, whose gradient magnitude is 0,
// so it adds nothing and can be skipped, and no patch needs to be copied.
#pragma once

#include <regdesc/descriptors/sift.h>
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

// Integer geometry of a region as the tool uses it.
struct RegionGeometry {
  int x = 0;       // (int)x, the patch centre column
  int y = 0;       // (int)y, the patch centre row
  int side = 0;    // (int)(2s - 1) in float; 0 when that is not a usable size
  int radius = 0;  // (int)s, the orientation window's radius; 0 when not usable
};

// Truncations toward zero as the tool does them. Values that do not fit an int (huge
// or non-finite) are limited so that they lie far outside any image.
RegionGeometry regionGeometry(const FeatureDescriptor& record);
// The same from the region's centre (x, y) and scale s.
RegionGeometry regionGeometry(float x, float y, float s);

// The samples of a region's patch that lie in the image, as a window of the whole-image
// gradient images. An empty window (R = 0) when nothing can be sampled.
SiftWindow regionSiftWindow(const ImageContent& magnitude, const ImageContent& orientation,
                            const RegionGeometry& region);

// Fills vec (sift_length values, zeroed by the caller) with the unnormalised histogram
// of the region at angle. magnitude and orientation are whole-image gradient images
// (zero magnitude on their border).
void sampleRegionSift(float* vec, const ImageContent& magnitude, const ImageContent& orientation,
                      const RegionGeometry& region, float angle);

}  // namespace regdesc
