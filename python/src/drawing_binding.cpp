// Pictures of regions and of matches on arrays: the PNG (or SVG) file the draw command
// writes, as bytes, drawn without the GIL.
#include <cmath>
#include <string>

#include <regdesc/drawing/match_drawing.h>
#include <regdesc/drawing/region_drawing.h>

#include "bindings.h"
#include "geometry_arrays.h"
#include "image_arrays.h"

namespace regdesc::python {

namespace {

// Whole numbers up to 2^53, where every double is still exact.
constexpr double largest_exact_index = 9007199254740992.0;

// NaN fails the first comparison and infinity the second, so neither reaches a cast. 3.0 passes;
// 2.5 fails because its floor is 2, and -1 because it is negative.
bool wholeIndex(double value) { return value >= 0 && value <= largest_exact_index && std::floor(value) == value; }

// The match is exact and case-sensitive, so "PNG" is refused. Both drawing functions call this
// first, before any array is converted.
PictureFormat formatOf(const std::string& name) {
  if (name == "png") return PictureFormat::png;
  if (name == "svg") return PictureFormat::svg;
  throw py::value_error("unknown picture format " + name + " (png or svg)");
}

// Regions that could not be drawn, as the draw command warns of them.
void warnSkipped(const Picture& picture) {
  // Skipped regions do not fail the call: the picture is still returned. Raising a Python warning
  // needs the GIL, so this is called after the unlocked block.
  if (picture.skippedRegions > 0)
    warnLines("warning: " + std::to_string(picture.skippedRegions) +
              " regions could not be drawn (not proper ellipses)");
}

// Regions and angles are copied into C++ vectors first, so that the drawing can run without the
// GIL. With angles None the vector stays empty and is passed on like that.
py::bytes drawRegionPicture(const py::object& image, const py::object& regionArray, const py::object& angleArray,
                            const std::string& format) {
  RegionDrawingOptions options;
  options.format = formatOf(format);
  const std::vector<EllipseRegion> regions = ellipsesOf(regionArray, "regions");
  std::vector<float> angles;
  if (!angleArray.is_none()) {
    // A failed conversion gives an empty handle instead of an exception, hence the test before
    // ndim is read. The C-ordered layout lets the values be copied as one run.
    const auto values = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(angleArray);
    if (!values || values.ndim() != 1) throw py::value_error("angles must be a 1-dimensional array of numbers");
    angles.assign(values.data(), values.data() + values.size());
  }
  std::unique_ptr<ArrayImage> picture = imageFromArray(image, ImageUse::grey, true, "");
  Picture drawn;
  std::string error;
  bool ok;
  {
    py::gil_scoped_release unlocked;
    ok = drawRegions(picture->image, regions, angles, options, drawn, error);
  }
  picture.reset();
  if (!ok) throw py::value_error(error);
  warnSkipped(drawn);
  // The result is bytes for SVG as well as for PNG, so callers handle both formats alike.
  return py::bytes(drawn.bytes);
}

// Follows the same course as drawRegionPicture with two images: every Python argument is converted
// first, drawing runs unlocked, and errors and warnings are raised once the GIL is back.
py::bytes drawMatchPicture(const py::object& image1, const py::object& regions1Array, const py::object& image2,
                           const py::object& regions2Array, const py::object& matchArray,
                           const py::object& homographyArray, double matchOverlap, const std::string& format) {
  MatchDrawingOptions options;
  options.format = formatOf(format);
  options.matchThreshold = matchOverlap;
  const std::vector<EllipseRegion> regions1 = ellipsesOf(regions1Array, "regions1");
  const std::vector<EllipseRegion> regions2 = ellipsesOf(regions2Array, "regions2");
  // The pairs arrive as doubles, one match per row, so each index has to be proved whole before it
  // is used. An array with no rows gives an empty match list.
  const auto pairs = realMatrix(matchArray, 2, "matches");
  std::vector<RegionMatch> matches(static_cast<std::size_t>(pairs.shape(0)));
  for (std::size_t k = 0; k < matches.size(); ++k) {
    const double first = pairs.at(k, 0), second = pairs.at(k, 1);
    // Indices must be whole numbers from 0; those beyond the regions are the library's
    // to refuse.
    if (!wholeIndex(first) || !wholeIndex(second))
      throw py::value_error("match " + std::to_string(k) + " holds an index that is not a whole number >= 0");
    // The casts are sound only after the check above, because converting a negative or NaN double
    // to an unsigned type is undefined in C++. A row (4.0, 7.0) becomes the match 4, 7.
    matches[k] = {static_cast<std::size_t>(first), static_cast<std::size_t>(second)};
  }
  Homography homography;
  // The homography is optional. Without one the library is handed a null pointer, not the
  // default-constructed object.
  const bool withHomography = !homographyArray.is_none();
  if (withHomography) homography = homographyOf(homographyArray, "homography");
  std::unique_ptr<ArrayImage> picture1 = imageFromArray(image1, ImageUse::grey, true, "");
  std::unique_ptr<ArrayImage> picture2 = imageFromArray(image2, ImageUse::grey, true, "");
  Picture drawn;
  std::string error;
  bool ok;
  {
    py::gil_scoped_release unlocked;
    ok = drawMatches(picture1->image, picture2->image, regions1, regions2, matches,
                     withHomography ? &homography : nullptr, options, drawn, error);
  }
  // Both pictures are let go with the GIL held, before a failure is raised or the result is built.
  picture1.reset();
  picture2.reset();
  if (!ok) throw py::value_error(error);
  warnSkipped(drawn);
  return py::bytes(drawn.bytes);
}

}  // namespace

void bindDrawing(py::module_& module) {
  // Argument names bind to parameters by position, here and below, so their order must follow the
  // C++ signatures.
  module.def("draw_regions", &drawRegionPicture, py::arg("image"), py::arg("regions"), py::arg("angles"),
             py::arg("format"));
  module.def("draw_matches", &drawMatchPicture, py::arg("image1"), py::arg("regions1"), py::arg("image2"),
             py::arg("regions2"), py::arg("matches"), py::arg("homography"), py::arg("match_overlap"),
             py::arg("format"));
}

}  // namespace regdesc::python
