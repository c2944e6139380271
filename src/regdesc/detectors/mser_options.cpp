// Checks and command-line forms of the MSER detector's settings.
#include <regdesc/detectors/mser_options.h>

#include <charconv>
#include <cmath>

namespace regdesc {

namespace {

// Gives the shortest text that reads back as the same double, which fits in 32 characters, so the
// error code is not looked at. A float setting is widened first: 0.1f becomes 0.10000000149011612.
std::string formatValue(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The whole text as a finite decimal number (no leading blank or sign other than '-').
bool readDecimal(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, code] = std::from_chars(first, last, value);
  // from_chars takes nan and inf as numbers, hence the isfinite test, and stops at the first
  // character it cannot use, hence end == last: "0.5," fails there. A text like 1e400 gives an
  // error code instead.
  return code == std::errc() && end == last && !text.empty() && std::isfinite(value);
}

// A fraction fails because reading stops at the point: 1.5 leaves .5 unread. Values beyond int
// fail through the error code.
bool readWhole(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, code] = std::from_chars(first, last, value);
  return code == std::errc() && end == last && !text.empty();
}

}  // namespace

// Stops at the first failing check and leaves error alone on success. The two area bounds are not
// compared, since 500 and 0.01 can be ordered only once the pixel count is known.
bool validateMserOptions(const MserOptions& options, std::string& error) {
  if (options.delta < 1 || options.delta > max_mser_delta) {
    error = "MSER delta must be in 1 .. 255, got " + std::to_string(options.delta);
    return false;
  }
  if (!std::isfinite(options.minArea) || options.minArea < 0) {
    error = "MSER minimum area must be finite and >= 0, got " + formatValue(options.minArea);
    return false;
  }
  if (!std::isfinite(options.maxArea) || !(options.maxArea > 0)) {
    error = "MSER maximum area must be finite and > 0, got " + formatValue(options.maxArea);
    return false;
  }
  if (!std::isfinite(options.maxVariation) || options.maxVariation < 0) {
    error =
        "MSER maximum variation must be finite and >= 0, got " + formatValue(options.maxVariation);
    return false;
  }
  // NaN fails both comparisons, so the negated form rejects it without a separate finite test.
  if (!(options.minDiversity >= 0 && options.minDiversity < 1)) {
    error = "MSER minimum diversity must be in [0, 1), got " + formatValue(options.minDiversity);
    return false;
  }
  if (!options.bright && !options.dark) {
    error = "MSER detection needs bright or dark regions, neither was chosen";
    return false;
  }
  if (!std::isfinite(options.radius) || !(options.radius > 0)) {
    error = "MSER radius factor must be finite and > 0, got " + formatValue(options.radius);
    return false;
  }
  return true;
}

double mserAreaPixels(double area, std::uint64_t pixelCount) {
  return area <= 1 ? area * static_cast<double>(pixelCount) : area;
}

const std::vector<std::string>& mserOptionNames() {
  static const std::vector<std::string> names = {"--delta", "--min-area", "--max-area",
                                                 "--max-variation", "--min-diversity"};
  return names;
}

bool parseMserOption(const std::string& name, const std::string& text, MserOptions& options,
                     std::string& error) {
  // Works on a copy that replaces options only after the whole set passes, so a good value is also
  // refused while another field is out of range.
  MserOptions changed = options;
  bool read = false;
  if (name == "--delta") {
    read = readWhole(text, changed.delta);
  } else {
    double value = 0;
    read = readDecimal(text, value);
    if (name == "--min-area")
      changed.minArea = value;
    else if (name == "--max-area")
      changed.maxArea = value;
    else if (name == "--max-variation")
      changed.maxVariation = static_cast<float>(value);
    else if (name == "--min-diversity")
      changed.minDiversity = static_cast<float>(value);
    else {
      // Returns before read is looked at, so an unknown name gives this message even with an
      // unreadable text.
      error = "unknown MSER option: " + name;
      return false;
    }
  }
  std::string reason;
  if (!read || !validateMserOptions(changed, reason)) {
    error = "invalid value for " + name + ": " + text;
    return false;
  }
  options = changed;
  return true;
}

}  // namespace regdesc
