// Region detection on arrays: the regions of an image as an N x 5 array "x y a b c",
// exactly the rows the detect command writes, with each region's kind bits and
// polarity, computed without the GIL.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <regdesc/detectors/detect_regions.h>
#include <regdesc/detectors/detector_settings.h>
#include <regdesc/detectors/mser.h>
#include <regdesc/detectors/mser_features.h>
#include <regdesc/detectors/mser_options.h>
#include <regdesc/features/ellipse.h>

#include <regdesc/support/parallel_tasks.h>

#include "bindings.h"
#include "image_arrays.h"

namespace regdesc::python {

namespace {

constexpr int frame_fields = 5;               // x y a b c

// Records owned for the length of one call.
struct OwnedRegions {
  // The list holds raw pointers and this destructor frees them, on a normal return as well as when
  // an exception unwinds. Copying is deleted because two owners of the same pointers would free
  // each record twice.
  FeatureList list;
  OwnedRegions() = default;
  OwnedRegions(const OwnedRegions&) = delete;
  OwnedRegions& operator=(const OwnedRegions&) = delete;
  ~OwnedRegions() { deleteDescriptors(list); }
};

// The MSER settings of the keyword arguments; None keeps a default.
struct MserArguments {
  py::object delta, minArea, maxArea, maxVariation, minDiversity;
  bool given() const {
    return !delta.is_none() || !minArea.is_none() || !maxArea.is_none() || !maxVariation.is_none() ||
           !minDiversity.is_none();
  }
};

// A float argument that must be a finite number (range checks are the library's).
double finiteArgument(const char* name, const py::object& value) {
  // A NaN or an infinity is stopped here, so the range checks that follow work on ordinary
  // numbers. The message shows the value as Python prints it, for instance "nan", which needs the
  // GIL.
  const double number = realArgument(name, value);
  if (!std::isfinite(number))
    throw py::value_error(std::string("invalid value for ") + name + ": " +
                          std::string(py::str(py::float_(number))));
  return number;
}

// Starts from the library's defaults and overwrites just the fields that were given. The radius
// comes in already resolved by detect, which picks the default or the caller's value.
MserOptions mserOptionsOf(const MserArguments& given, float radius) {
  MserOptions options;
  if (!given.delta.is_none()) {
    options.delta = countArgument("delta", wholeArgument("delta", given.delta), max_mser_delta);
  }
  if (!given.minArea.is_none()) options.minArea = finiteArgument("min_area", given.minArea);
  if (!given.maxArea.is_none()) options.maxArea = finiteArgument("max_area", given.maxArea);
  if (!given.maxVariation.is_none())
    options.maxVariation = static_cast<float>(finiteArgument("max_variation", given.maxVariation));
  if (!given.minDiversity.is_none())
    options.minDiversity = static_cast<float>(finiteArgument("min_diversity", given.minDiversity));
  options.radius = radius;
  std::string error;
  // Validation waits until every field is set, so a given value is judged together with the
  // defaults left beside it. The library's own text becomes the ValueError.
  if (!validateMserOptions(options, error)) throw py::value_error(error);
  return options;
}

// Keeps the first count records (the strongest, or MSER's first in its order).
void keepFirst(FeatureList& regions, int count) {
  // A count of zero or less means no limit, and a list already short enough is left alone.
  if (count <= 0 || regions.size() <= static_cast<std::size_t>(count)) return;
  // The dropped records are deleted before the list shrinks, since resize discards pointers
  // without freeing what they point to. With 5 records and a count of 3, records 3 and 4 are
  // deleted and the size becomes 3, so the owner's destructor later frees just the remaining
  // three.
  for (std::size_t k = static_cast<std::size_t>(count); k < regions.size(); ++k) delete regions[k];
  regions.resize(static_cast<std::size_t>(count));
}

// Works in three stages: all arguments are checked and turned into C++ options with the GIL held,
// detection runs without it and fills plain vectors, then the GIL is back and the vectors become
// arrays. Python objects must not be touched in the middle stage.
py::tuple detect(const py::object& image, const std::string& detector, long long maxRegions,
                 const py::object& threshold, const py::object& radius, const py::object& upsample,
                 long long threads,
                 const py::object& step, const py::object& scales, const py::object& delta, const py::object& minArea,
                 const py::object& maxArea, const py::object& maxVariation, const py::object& minDiversity) {
  const bool mser = detector == "mser";
  const std::vector<std::string> known = allDetectorNames();
  // The name is checked first because the setting checks and the default radius below are looked
  // up by it.
  if (std::find(known.begin(), known.end(), detector) == known.end())
    throw py::value_error("unknown detector " + detector + " (known: " + joinedNames(known) + ")");
  const MserArguments mserGiven{delta, minArea, maxArea, maxVariation, minDiversity};
  // A setting the detector does not use would be ignored: refused, as on the command line.
  const std::pair<const char*, const py::object*> settings[] = {
      {"threshold", &threshold}, {"upsample", &upsample}, {"step", &step},
      {"scales", &scales},       {"delta", &delta},       {"min-area", &minArea},
      {"max-area", &maxArea},    {"max-variation", &maxVariation}, {"min-diversity", &minDiversity}};
  // The table spells settings as the command line does, which is what the lookups expect; pointers
  // avoid copying the Python objects. A None value counts as not given and passes for any
  // detector.
  for (const auto& [setting, value] : settings) {
    if (value->is_none() || detectorSettingApplies(detector, setting)) continue;
    std::string keyword = setting;
    // The message must name the Python keyword, so "min-area" is reported as "min_area".
    std::replace(keyword.begin(), keyword.end(), '-', '_');
    throw py::value_error(keyword + " does not apply to detector " + detector + " (only to " +
                          detectorsTaking(setting) + ")");
  }

  DetectorOptions options;
  options.name = detector;
  options.maxRegions = countArgument("max_regions", maxRegions, max_kept_regions);
  if (!threshold.is_none())
    options.threshold = positiveArgument("threshold", realArgument("threshold", threshold), true);
  options.radius = radius.is_none() ? defaultRegionRadius(detector)
                                    : positiveArgument("radius", realArgument("radius", radius), false);
  if (!upsample.is_none()) {
    // Python's and NumPy's booleans; a number or a string would be a mistake.
    if (!py::isinstance<py::bool_>(upsample) && typeName(upsample) != "bool_" &&
        typeName(upsample) != "bool")
      throw py::type_error("upsample must be True, False or None, not " + typeName(upsample));
    options.upsample = upsample.cast<bool>();
  }
  options.threads = countArgument("threads", threads, max_thread_count);
  if (!step.is_none()) options.denseStep = positiveArgument("step", realArgument("step", step), false);
  if (!scales.is_none()) {
    // The default scales are dropped first, otherwise the given ones would be added behind them.
    options.denseScales.clear();
    // A string is iterable too and would be walked character by character, so it is refused
    // explicitly.
    if (!py::isinstance<py::iterable>(scales) || py::isinstance<py::str>(scales))
      throw py::type_error("scales must be a sequence of numbers");
    for (const py::handle scale : scales)
      options.denseScales.push_back(positiveArgument("scales", realArgument("scales", scale), false));
    // An empty sequence would leave no scale at all, the defaults having been cleared above; None
    // is the way to ask for the defaults.
    if (options.denseScales.empty()) throw py::value_error("invalid value for scales: none given");
  }
  const MserOptions mserOptions = mser ? mserOptionsOf(mserGiven, options.radius) : MserOptions{};
  // The image is converted after the arguments have passed, so a bad setting is reported without
  // that work. The conversion reads a Python object and therefore stays ahead of the GIL release.
  std::unique_ptr<ArrayImage> picture = imageFromArray(image, ImageUse::grey, true, "");

  std::vector<double> frames;
  std::vector<std::uint32_t> types;
  std::vector<std::int8_t> polarity;
  std::string error;
  bool detected;
  {
    py::gil_scoped_release unlocked;
    // Declared after the GIL release, so it is destroyed first and the records are freed while
    // other Python threads can still run.
    OwnedRegions regions;
    if (mser) {
      std::vector<MserRegion> found;
      detected = detectMserRegions(picture->image, mserOptions, found, error);
      if (detected) appendMserFeatures(found, options.radius, regions.list);
      // The MSER detector is not passed the region limit, so the list is cut here; detectRegions
      // receives the limit within its options. After a failure the list is empty and this does
      // nothing.
      keepFirst(regions.list, options.maxRegions);
    } else {
      detected = detectRegions(picture->image, options, regions.list, error);
    }
    // One pass fills all three vectors, so entry k of the types and polarities belongs to row k of
    // the frames.
    frames.reserve(regions.list.size() * frame_fields);
    for (const FeatureDescriptor* record : regions.list) {
      // The ellipse the common format writes for the record (in double), its centre
      // as the float the record holds.
      double a, b, c;
      scaleShapeToEllipse(record->getScale(), record->getMi11(), record->getMi12(), record->getMi21(),
                          record->getMi22(), a, b, c);
      frames.insert(frames.end(), {static_cast<double>(record->getX()), static_cast<double>(record->getY()), a, b, c});
      types.push_back(static_cast<std::uint32_t>(record->getType()));
      polarity.push_back(static_cast<std::int8_t>(record->getExtr()));
    }
  }
  // Released here, once the GIL is held again, because the picture was made from a Python object.
  picture.reset();
  if (!detected) throw py::value_error(error);
  // The count is taken before the vectors are moved from. Two regions give 10 frame values, shaped
  // 2 x 5, and two entries in each of the other arrays.
  const auto count = static_cast<py::ssize_t>(types.size());
  return py::make_tuple(arrayOf(std::move(frames), {count, py::ssize_t{frame_fields}}),
                        arrayOf(std::move(types), {count}), arrayOf(std::move(polarity), {count}));
}

py::list names() {
  py::list all;
  for (const std::string& name : allDetectorNames()) all.append(name);
  return all;
}

}  // namespace

void bindDetectors(py::module_& module) {
  // The names are matched to the parameters of detect by position, so both orders must change
  // together. No argument has a default here: a caller passes all of them, with None for a setting
  // left open.
  module.def("detect", &detect, py::arg("image"), py::arg("detector"), py::arg("max_regions"),
             py::arg("threshold"), py::arg("radius"), py::arg("upsample"), py::arg("threads"),
             py::arg("step"), py::arg("scales"), py::arg("delta"), py::arg("min_area"),
             py::arg("max_area"), py::arg("max_variation"), py::arg("min_diversity"));
  module.def("detectors", &names);
}

}  // namespace regdesc::python
