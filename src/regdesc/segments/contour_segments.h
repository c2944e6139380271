// Contour segments of a grey image: Gaussian derivatives, Canny edges and the segment
// descriptors of their pieces, in one call. The `edges` command and the Python module
// use it.
#pragma once

#include <vector>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

// Values of the edge map extractContourSegments gives.
constexpr float contour_edge_strong = 255.0f;
constexpr float contour_edge_weak = 128.0f;

// grey: a BUF_FLOAT image (grey levels 0..255). Gaussian derivatives at scale (pixels),
// their signs turned so that orientations point towards brighter pixels as in the
// describing command's gradient images; Canny thresholds low <= high on the gradient
// magnitude. Appends to records (owned by the caller) one record per contour piece that
// can be written: a positive finite scale with a finite circle coefficient, a finite
// angle and values 0..255. edgeMap, when given (an empty image, or a float image of the
// same size), becomes a BUF_FLOAT image of the same size with contour_edge_strong on strong edges, contour_edge_weak on weak ones and 0
// elsewhere. False (nothing appended) when grey is not a non-empty float image.
bool extractContourSegments(ImageContent& grey, float scale, float low, float high,
                            std::vector<FeatureDescriptor*>& records, ImageContent* edgeMap);

}  // namespace regdesc
