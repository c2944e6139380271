// Matches between two images drawn side by side: image 1 on the left, image 2 on the
// right, each match as its two ellipses joined by a line between their centres. With
// a homography, correct matches (overlap error below the threshold, as the evaluation
// measures it) get their own colour.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <regdesc/drawing/picture.h>
#include <regdesc/evaluation/homography.h>
#include <regdesc/evaluation/region_set.h>

namespace regdesc {

class ImageContent;

struct RegionMatch {
  std::size_t index1 = 0, index2 = 0;  // regions of image 1 and image 2
};

struct MatchDrawingOptions {
  PictureFormat format = PictureFormat::png;
  Colour matchColour{0, 1, 1};    // cyan: matches without a homography
  Colour correctColour{0, 1, 0};  // green
  Colour wrongColour{1, 0, 0};    // red
  double lineWidth = 1.5;         // pixels
  double matchThreshold = 0.5;    // overlap error below which a match is correct
  double normalisedRadius = 30;   // as in the evaluation
};

// Draws the matches over both images (picture width = sum of the widths, height = the
// larger height, black where an image does not reach). homography (image 1 -> image 2)
// may be null; with it, picture.correctMatches counts the correct ones. Matches whose
// regions cannot be drawn are skipped and counted in picture.skippedRegions. False
// with a one-line message when an index is out of range, an image cannot be drawn, the
// homography is singular or an option is out of range; picture is then unchanged.
bool drawMatches(const ImageContent& image1, const ImageContent& image2,
                 const std::vector<EllipseRegion>& regions1,
                 const std::vector<EllipseRegion>& regions2,
                 const std::vector<RegionMatch>& matches, const Homography* homography,
                 const MatchDrawingOptions& options, Picture& picture, std::string& error);

}  // namespace regdesc
