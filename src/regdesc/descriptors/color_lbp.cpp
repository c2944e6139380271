// Colour LBP features of a list of regions.
#include <regdesc/descriptors/color_lbp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include <regdesc/descriptors/color_window.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {

namespace {

constexpr int image_error_status = 1;

// A parameter value as an unsigned integer: truncated, modulo 2^32; not a number gives 0.
unsigned toUnsigned(double value) {
  // Written as a negated comparison so that a value that is not a number fails it too. The bound
  // keeps the cast below within the range of long long, outside which it would be undefined. A
  // value of -1 passes and wraps to 4294967295.
  if (!(std::fabs(value) < 9.0e18)) return 0u;
  return static_cast<unsigned>(static_cast<long long>(value));
}

bool imagesUsable(const ImageContent* colour, const ImageContent* grey) {
  return colour != nullptr && grey != nullptr && colour->bufferType == BUF_3UCHAR &&
         grey->bufferType == BUF_FLOAT && colour->width == grey->width &&
         colour->height == grey->height;
}

// The window of a region centre: [centre - R, centre + R) on each axis, kept clbp_margin
// away from the borders (the last row and column used are size - 4).
ClbpWindow clbpWindow(long long cx, long long cy, long long R, long long width, long long height) {
  // A centre close to or beyond a border can give an end that is not above its start, which is an
  // empty window.
  ClbpWindow window;
  window.rowFirst = std::max(cy - R, static_cast<long long>(clbp_margin));
  window.rowEnd = std::min(cy + R, height - clbp_margin - 1);
  window.columnFirst = std::max(cx - R, static_cast<long long>(clbp_margin));
  window.columnEnd = std::min(cx + R, width - clbp_margin - 1);
  return window;
}

}  // namespace

// Ends the process when the images are unusable. Callers that must survive this use
// tryExtractColorLBP, which reports it by returning false.
void extractColorLBP(ImageContent* colour, ImageContent* grey, std::vector<FeatureDescriptor*>& regions,
                     Params* params, ClbpCounting counting, std::ostream& messages,
                     std::vector<std::size_t>* regionOfRecord) {
  if (!tryExtractColorLBP(colour, grey, regions, params, counting, messages, regionOfRecord))
    std::exit(image_error_status);
}

bool tryExtractColorLBP(ImageContent* colour, ImageContent* grey,
                        std::vector<FeatureDescriptor*>& regions, Params* params,
                        ClbpCounting counting, std::ostream& messages,
                        std::vector<std::size_t>* regionOfRecord) {
  // Having nothing to do counts as success, and this is decided before the images are looked at,
  // so unusable images matter only when the feature is requested.
  if (params == nullptr) return true;
  if ((toUnsigned(params->getValue("feature_type.int")) & DCLBP) == 0) return true;
  // Converts the caller's image in place, and it stays converted. This has to come before the
  // check, which accepts only the 3-channel type.
  if (colour != nullptr && colour->bufferType == BUF_UCHAR) colour->toCOLOR();
  if (!imagesUsable(colour, grey)) {
    messages << "extractColorLBP image error " << std::endl;
    return false;
  }
  const float maxScale = static_cast<float>(params->getValue("max_clbp_scale.float"));
  messages << "computing color lbp... " << std::flush;

  const std::size_t count = regions.size();
  std::vector<FeatureDescriptor*> added;
  std::vector<ClbpWindow> windows;
  long long px = 0, py = 0;  // centre of the last region used
  for (std::size_t i = 0; i < count; ++i) {
    const FeatureDescriptor& region = *regions[i];
    const float s = region.getScale();
    // Written so that a scale that is not a number is skipped as well; a scale equal to the limit
    // is also left out.
    if (!(s < maxScale)) continue;
    const long long cx = truncateClamped(region.getX()), cy = truncateClamped(region.getY());
    // Neighbours in the list with the same truncated centre share one record: (40.2, 30.9) and
    // (40.8, 30.1) both become (40, 30). The comparison is with the last region used, so a centre
    // that returns after a different one is counted again.
    if (cx == px && cy == py) continue;
    px = cx;
    py = cy;
    FeatureDescriptor* record = new FeatureDescriptor();
    record->copy(regions[i]);
    // Comes after the copy, so the record keeps the region's fields but has a vector of the length
    // needed here.
    record->allocVec(clbp_length);
    added.push_back(record);
    // Entries are appended without clearing the list, in the same order as the new records.
    if (regionOfRecord != nullptr) regionOfRecord->push_back(i);
    const long long R = truncateClamped(clbp_window_scale * s);  // product in float
    windows.push_back(clbpWindow(cx, cy, R, colour->width, colour->height));
  }

  // The windows are counted straight into the new records' zeroed vectors.
  std::vector<float*> histograms;
  // Entry k of added, windows and histograms belongs to the same record. The pointers stay valid
  // because no vector is allocated again before the counting.
  for (FeatureDescriptor* record : added) histograms.push_back(record->vec);
  if (!windows.empty()) {
    ColorLbpCodeCache cache(*colour, *grey);
    countWindows(cache, windows, histograms.data(), counting);
  }
  // The new records join the list only now, behind the original regions, and from here they belong
  // to its owner.
  for (FeatureDescriptor* record : added) {
    normalizeFeature(record->vec, clbp_length);
    record->setType(mergeType(record->getType(), region_kind_mask, DCLBP));
    regions.push_back(record);
  }
  messages << added.size() << std::endl;
  return true;
}

}  // namespace regdesc
