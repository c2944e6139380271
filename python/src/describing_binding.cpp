// The describing loop on arrays: regions in as an N x 5 array "x y a b c", the rows the
// command line writes out as arrays (the frame of each row, its values, its region, its
// angle and scale), computed without the GIL.
#include <climits>
#include <cmath>
#include <sstream>

#include <regdesc/describing/describe_regions.h>
#include <regdesc/describing/descriptor_registry.h>
#include <regdesc/features/descriptor_lines.h>
#include <regdesc/features/ellipse.h>
#include <regdesc/features/region_file.h>

#include <regdesc/support/parallel_tasks.h>

#include "bindings.h"
#include "image_arrays.h"

namespace regdesc::python {

namespace {

constexpr int frame_fields = 5;    // x y a b c

const char* roadName(DescriptorRoad road) {
  switch (road) {
    case DescriptorRoad::classic:
      return "classic";
    case DescriptorRoad::pipeline:
      return "pipeline";
    case DescriptorRoad::color:
      return "color";
  }
  return "";
}

// The files hold no non-finite numbers: such a field is written as 0.
double written(double value) { return std::isfinite(value) ? value : 0.0; }

// The region list of an N x 5 array, each row read as a region file line is.
std::vector<RegionEllipse> regionsOf(const py::array_t<double, py::array::c_style>& frames) {
  std::vector<RegionEllipse> regions;
  regions.reserve(static_cast<std::size_t>(frames.shape(0)));
  const double* row = frames.data();
  for (py::ssize_t i = 0; i < frames.shape(0); ++i, row += frame_fields)
    regions.push_back(ellipseRegion(static_cast<float>(row[0]), static_cast<float>(row[1]), row[2],
                                    row[3], row[4]));
  return regions;
}

// The region fields of each output row, as the descriptor file writes them: the classic
// road the circle "x y 1/s^2 0 1/s^2" (1/s^2 in float), the others the region's ellipse
// from its scale and shape (in double).
std::vector<double> framesOf(const DescribedRegions& described, const std::vector<RegionEllipse>& regions,
                             bool circles) {
  std::vector<double> frames(described.rows() * frame_fields);
  for (std::size_t k = 0; k < described.rows(); ++k) {
    const RegionEllipse& region = regions[described.region[k]];
    double a, b, c;
    if (circles) {
      a = c = circleCoefficient(region.s);
      b = 0;
    } else {
      scaleShapeToEllipse(region.s, region.m11, region.m12, region.m21, region.m22, a, b, c);
    }
    double* frame = &frames[k * frame_fields];
    frame[0] = written(region.x);
    frame[1] = written(region.y);
    frame[2] = written(a);
    frame[3] = written(b);
    frame[4] = written(c);
  }
  return frames;
}

py::tuple describe(const py::object& image, const py::object& regionArray, const std::string& name,
                   long long angleMode, double factor, long long threads, const py::object& maxScale) {
  const DescriptorInfo* descriptor = findDescriptor(name);
  if (descriptor == nullptr) throw py::value_error("unknown descriptor " + name);
  if (angleMode < INT_MIN || angleMode > INT_MAX)
    throw py::value_error("invalid value for angle_mode: " + std::to_string(angleMode));
  DescribeOptions options;
  options.descriptor = descriptor;
  options.angleMode = static_cast<int>(angleMode);
  options.factor = positiveArgument("factor", factor, false);
  options.threads = countArgument("threads", threads, max_thread_count);
  if (!maxScale.is_none()) {
    if (descriptor->name != "clbp") throw py::value_error("max_scale needs descriptor clbp");
    options.maxScale = positiveArgument("max_scale", maxScale.cast<double>(), false);
  }
  const auto frames = realMatrix(regionArray, frame_fields, "regions");
  const bool colourRoad = descriptor->road == DescriptorRoad::color;
  std::unique_ptr<ArrayImage> picture = imageFromArray(
      image, colourRoad ? ImageUse::bytes : ImageUse::grey, !colourRoad,
      "colour descriptors need an 8-bit image");
  const std::vector<RegionEllipse> regions = regionsOf(frames);
  // A borrowed array must stay as it is; a copy may serve as working memory.
  options.keepImage = picture->borrowed();

  DescribedRegions described;
  std::vector<double> rowFrames;
  std::vector<float> scales;
  std::string error;
  bool describedOk;
  {
    py::gil_scoped_release unlocked;
    std::ostringstream messages;  // clbp's own progress lines: not wanted here
    describedOk = describeRegions(picture->image, regions, options, described, {}, messages, error);
    if (describedOk) {
      rowFrames = framesOf(described, regions, descriptor->road == DescriptorRoad::classic);
      scales.resize(described.rows());
      for (std::size_t k = 0; k < described.rows(); ++k) {
        scales[k] = static_cast<float>(written(regions[described.region[k]].s));
        described.angle[k] = static_cast<float>(written(described.angle[k]));
      }
    }
  }
  picture.reset();
  if (!describedOk) throw py::value_error(error);

  const auto rows = static_cast<py::ssize_t>(described.rows());
  const py::ssize_t length = described.length;
  py::array values;
  if (described.quantised) {
    values = arrayOf(std::move(described.bytes), {rows, length});
  } else {
    values = arrayOf(std::move(described.values), {rows, length});
  }
  std::vector<std::int64_t> regionIndex(described.region.begin(), described.region.end());
  py::list warnings;
  for (const RegionWarning& warning : described.warnings)
    warnings.append(py::make_tuple(warning.region, warning.reason));
  return py::make_tuple(arrayOf(std::move(rowFrames), {rows, py::ssize_t{frame_fields}}), values,
                        arrayOf(std::move(regionIndex), {rows}), arrayOf(std::move(described.angle), {rows}),
                        arrayOf(std::move(scales), {rows}), warnings);
}

py::list registry() {
  py::list entries;
  for (const DescriptorInfo& entry : descriptorRegistry())
    entries.append(py::make_tuple(std::string(entry.name), entry.length, roadName(entry.road),
                                  entry.quantised, entry.oriented, std::string(entry.captures)));
  return entries;
}

}  // namespace

void bindDescribing(py::module_& module) {
  module.def("describe", &describe, py::arg("image"), py::arg("regions"), py::arg("descriptor"),
             py::arg("angle_mode"), py::arg("factor"), py::arg("threads"), py::arg("max_scale"));
  module.def("descriptors", &registry);
}

}  // namespace regdesc::python
