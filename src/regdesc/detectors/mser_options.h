// Settings of the maximally stable extremal region detector, their checks, and the
// reading of their command-line forms (--delta, --min-area, --max-area,
// --max-variation, --min-diversity), so that a command only forwards its words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace regdesc {

// Defaults, chosen for photographs from 0.3 to 12 megapixels.
constexpr int default_mser_delta = 5;           // grey levels
constexpr double default_mser_min_area = 60;    // pixels
constexpr double default_mser_max_area = 0.25;  // a quarter of the image
constexpr float default_mser_max_variation = 0.5f;
constexpr float default_mser_min_diversity = 0.3f;
// The written ellipse is the region's moment ellipse (the ellipse of uniform density
// with the region's second moments: semi-axes twice the standard deviations) times this.
constexpr float default_mser_radius = 1.0f;

// Largest stability step: beyond it every grey level is one step away.
constexpr int max_mser_delta = 255;

struct MserOptions {
  // Stability step: a region's variation compares the regions delta grey levels
  // before and after its threshold.
  int delta = default_mser_delta;
  // Area bounds. A value in [0, 1] is a fraction of the image's pixels, a value above 1
  // a number of pixels: 0.01 is 1 % of the image, 60 is 60 pixels, 1 the whole image.
  double minArea = default_mser_min_area;
  double maxArea = default_mser_max_area;
  // Largest variation (area change over 2 delta levels, relative to the area) kept.
  float maxVariation = default_mser_max_variation;
  // Of two nested regions whose areas differ by less than this fraction of the larger
  // one, only the more stable is kept. In [0, 1).
  float minDiversity = default_mser_min_diversity;
  bool bright = true;  // regions brighter than their surroundings
  bool dark = true;    // regions darker than their surroundings
  // Magnification K of the moment ellipse in the records and files written.
  float radius = default_mser_radius;
};

// Checks every field: delta in 1 .. 255; areas finite and >= 0, maxArea > 0;
// maxVariation finite and >= 0; minDiversity in [0, 1); at least one polarity; radius
// finite and > 0. False with a one-line reason in error otherwise.
bool validateMserOptions(const MserOptions& options, std::string& error);

// An area bound in pixels for an image of pixelCount pixels: area * pixelCount for a
// fraction (area <= 1), area itself otherwise.
double mserAreaPixels(double area, std::uint64_t pixelCount);

// The option names parseMserOption takes, each followed by one value word:
// "--delta", "--min-area", "--max-area", "--max-variation", "--min-diversity".
const std::vector<std::string>& mserOptionNames();

// Stores the value of one named option in options. False, with "invalid value for
// NAME: TEXT" in error, when the text is not a whole number (--delta) or a finite
// decimal number, or lies outside the range validateMserOptions accepts; false with
// "unknown MSER option: NAME" for another name. options is unchanged on failure.
bool parseMserOption(const std::string& name, const std::string& text, MserOptions& options,
                     std::string& error);

}  // namespace regdesc
