// Which detectors take which settings. A setting given for a detector that does not
// use it would be ignored without a word; the command line and Python refuse it instead,
// by this one table.
#pragma once

#include <string>
#include <vector>

namespace regdesc {

// The ellipse of a region is this many times its characteristic scale unless told
// otherwise; MSER regions keep their own moment ellipse (default_mser_radius).
constexpr float default_region_radius = 3.0f;
// The most regions a caller may ask to keep.
constexpr long long max_kept_regions = 1LL << 30;

// The radius a detector's regions get by default: default_region_radius, or
// default_mser_radius for "mser".
float defaultRegionRadius(const std::string& detector);

// Every detector name the front ends accept: those of detectRegions, then "mser".
std::vector<std::string> allDetectorNames();

// True when setting (its command-line name without the dashes: "threshold", "upsample",
// "step", "scales", "delta", "min-area", "max-area", "max-variation", "min-diversity",
// "mser-file") is used by detector. Settings every detector takes ("max-regions",
// "radius", "threads") and unknown names apply to all.
bool detectorSettingApplies(const std::string& detector, const std::string& setting);

// The detectors that take setting, as "dense" or "a, b and c", for messages.
std::string detectorsTaking(const std::string& setting);

// Names joined as "a, b and c".
std::string joinedNames(const std::vector<std::string>& names);

}  // namespace regdesc
