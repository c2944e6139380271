// The evaluation's matching curves drawn as a chart: recall against 1 - precision,
// both from 0 to 1, one line per matching strategy, with a legend of their areas.
#pragma once

#include <string>

#include <regdesc/drawing/picture.h>
#include <regdesc/evaluation/region_evaluation.h>

namespace regdesc {

struct CurvePlotOptions {
  PictureFormat format = PictureFormat::png;
  unsigned width = 640, height = 480;  // pixels, at least 200 x 150
};

// Colour of the k-th curve of a chart (blue, orange, green, then repeating).
Colour curveColour(std::size_t k);

// Draws the curves of an evaluation with descriptors. False with a one-line message
// when it has no curves or the size is below 200 x 150 or too large; picture is then
// unchanged.
bool drawCurves(const RegionEvaluation& evaluation, const CurvePlotOptions& options,
                Picture& picture, std::string& error);

}  // namespace regdesc
