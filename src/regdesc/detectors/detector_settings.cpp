// The table of detector settings.
#include <regdesc/detectors/detector_settings.h>

#include <regdesc/detectors/detect_regions.h>
#include <regdesc/detectors/mser_options.h>

namespace regdesc {

namespace {

// Groups of detectors that share settings; takes() turns each group into a test on the detector's
// name.
enum class Takers { scale_space, dense, mser };

struct SettingEntry {
  const char* setting;
  Takers takers;
};

// The scale-space detectors are every detector of detectRegions but dense.
constexpr SettingEntry setting_table[] = {
    {"threshold", Takers::scale_space}, {"upsample", Takers::scale_space},
    {"step", Takers::dense},            {"scales", Takers::dense},
    {"delta", Takers::mser},            {"min-area", Takers::mser},
    {"max-area", Takers::mser},         {"max-variation", Takers::mser},
    {"min-diversity", Takers::mser},    {"mser-file", Takers::mser},
};

// The scale-space group is defined by exclusion, so a name no detector has, such as "foo", counts
// as scale-space rather than being rejected here.
bool takes(Takers takers, const std::string& detector) {
  switch (takers) {
    case Takers::dense:
      return detector == "dense";
    case Takers::mser:
      return detector == "mser";
    case Takers::scale_space:
      return detector != "dense" && detector != "mser";
  }
  return true;
}

}  // namespace

float defaultRegionRadius(const std::string& detector) {
  return detector == "mser" ? default_mser_radius : default_region_radius;
}

std::vector<std::string> allDetectorNames() {
  std::vector<std::string> names = detectorNames();
  names.emplace_back("mser");
  return names;
}

// The first table row whose text equals the setting decides, so a setting needs a single row whose
// group covers all its detectors.
bool detectorSettingApplies(const std::string& detector, const std::string& setting) {
  for (const SettingEntry& entry : setting_table)
    if (setting == entry.setting) return takes(entry.takers, detector);
  return true;
}

// Names keep the order of allDetectorNames(), so "mser" comes last; a setting absent from the
// table lists them all.
std::string detectorsTaking(const std::string& setting) {
  std::vector<std::string> names;
  for (const std::string& name : allDetectorNames())
    if (detectorSettingApplies(name, setting)) names.push_back(name);
  return joinedNames(names);
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The separator goes before each name but the first: with three names, k = 1 adds ", " and k =
    // 2 adds " and "; a single name gets none.
    if (k > 0) text += k + 1 == names.size() ? " and " : ", ";
    text += names[k];
  }
  return text;
}

}  // namespace regdesc
