// Parsing of the tool's words: the command, its options and its positional arguments.
#include <regdesc/tool/command_line.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <regdesc/tool/compute_desc.h>

namespace regdesc {

namespace {

constexpr int classic_argument_count = 4;  // ANGLE_MODE IMAGE REGIONS OUTPUT

bool isOption(const char* word) { return std::strncmp(word, "--", 2) == 0; }

// The option words of one command: "--name value" or "--name=value".
class OptionReader {
 public:
  OptionReader(int argc, char** argv, int first) : argc_(argc), argv_(argv), next_(first) {}

  // True while the next word is an option; name receives it without its value.
  bool nextOption(std::string& name) {
    if (next_ >= argc_ || !isOption(argv_[next_])) return false;
    name = argv_[next_++];
    const std::size_t equals = name.find('=');
    inlineValue_.clear();
    hasInlineValue_ = equals != std::string::npos;
    if (hasInlineValue_) {
      inlineValue_ = name.substr(equals + 1);
      name.resize(equals);
    }
    return true;
  }
  // The value of the option just read; false when the words have run out.
  bool value(std::string& text) {
    if (hasInlineValue_) {
      text = inlineValue_;
      return true;
    }
    if (next_ >= argc_) return false;
    text = argv_[next_++];
    return true;
  }
  // The words after the options.
  std::vector<std::string> rest() const {
    return std::vector<std::string>(argv_ + next_, argv_ + argc_);
  }

 private:
  int argc_;
  char** argv_;
  int next_;
  std::string inlineValue_;
  bool hasInlineValue_ = false;
};

bool parseWholeLong(const std::string& text, long long& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = parsed;
  return true;
}

bool parseWholeFloat(const std::string& text, float& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(parsed) || std::fabs(parsed) > 3.0e38) return false;
  value = static_cast<float>(parsed);
  return true;
}

}  // namespace

bool readIntOption(const std::string& name, const std::string& text, long long minimum,
                   long long maximum, long long& value, std::string& error) {
  if (!parseWholeLong(text, value) || value < minimum || value > maximum) {
    error = "invalid value for " + name + ": " + text;
    return false;
  }
  return true;
}

bool readFloatOption(const std::string& name, const std::string& text, float minimum,
                     bool minimumAllowed, float& value, std::string& error) {
  if (!parseWholeFloat(text, value) || value < minimum || (!minimumAllowed && value == minimum)) {
    error = "invalid value for " + name + ": " + text;
    return false;
  }
  return true;
}

const std::vector<std::string>& descriptorNames() {
  static const std::vector<std::string> names = {
      "sift",
      "esift",
      "shape-context",
      "pca-sift",
      "moments",
      "jet",
      "invariants",
      "spin",
      "cc",
      "color-sift",
      "color-hist",
      "clbp",
  };
  return names;
}

namespace {

// Options every command takes; false for a name that is not one of them.
bool readSharedOption(const std::string& name, OptionReader& words, CommandLine& line,
                      std::string& error, bool& known) {
  known = true;
  std::string text;
  if (name == "--threads" || name == "--max-pixels") {
    if (!words.value(text)) {
      error = "missing value for " + name;
      return false;
    }
    long long value = 0;
    if (name == "--threads") {
      if (!readIntOption(name, text, 0, 1024, value, error)) return false;
      line.threads = static_cast<int>(value);
    } else {
      if (!readIntOption(name, text, 1, 1LL << 40, value, error)) return false;
      line.maxPixels = value;
    }
    return true;
  }
  known = false;
  return true;
}

bool parseDescribe(int argc, char** argv, CommandLine& line, std::string& error) {
  OptionReader words(argc, argv, 1);
  std::string name, text;
  bool anyOption = false;
  while (words.nextOption(name)) {
    anyOption = true;
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (name == "--batch") {
      if (!words.value(text) || text.empty()) {
        error = "missing value for " + name;
        return false;
      }
      line.batchList = text;
      continue;
    }
    if (name != "--descriptor" && name != "--factor" && name != "--max-scale") {
      error = "unknown option " + name;
      return false;
    }
    if (!words.value(text)) {
      error = "missing value for " + name;
      return false;
    }
    if (name == "--descriptor") {
      const std::vector<std::string>& names = descriptorNames();
      bool found = false;
      for (const std::string& candidate : names) found = found || candidate == text;
      if (!found) {
        error = "unknown descriptor " + text;
        return false;
      }
      line.descriptor = text;
    } else if (name == "--max-scale") {
      if (!readFloatOption(name, text, 0.0f, false, line.maxScale, error)) return false;
    } else {
      if (!readFloatOption(name, text, 0.0f, false, line.factor, error)) return false;
    }
  }
  if (line.maxScale >= 0.0f && line.descriptor != "clbp") {
    error = "--max-scale needs --descriptor clbp";
    return false;
  }
  const std::vector<std::string> positional = words.rest();
  if (!line.batchList.empty()) {
    // The jobs carry their own words; only the shared options go with --batch.
    if (!positional.empty()) {
      error = "unexpected argument " + positional[0] + " after --batch";
      return false;
    }
    if (!line.descriptor.empty()) {
      error = "--descriptor belongs on the job lines of a batch";
      return false;
    }
    return true;
  }
  if (positional.size() < static_cast<std::size_t>(classic_argument_count)) {
    // The classic answer to too few words is the usage text alone.
    if (!anyOption) return false;
    error = "expected ANGLE_MODE IMAGE REGIONS OUTPUT after the options";
    return false;
  }
  // The classic form ignores words after the fourth; with options, extra words are an error.
  if (anyOption && positional.size() > static_cast<std::size_t>(classic_argument_count)) {
    error = "unexpected argument " + positional[classic_argument_count];
    return false;
  }
  line.angleMode = parseAngleMode(positional[0].c_str());
  line.image = positional[1];
  line.regions = positional[2];
  line.output = positional[3];
  return true;
}

// edges [--low L] [--high H] [--scale S] [--edges FILE.png] IMAGE OUTPUT
bool parseEdges(int argc, char** argv, CommandLine& line, std::string& error) {
  OptionReader words(argc, argv, 2);
  std::string name, text;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (name != "--low" && name != "--high" && name != "--scale" && name != "--edges") {
      error = "unknown option " + name;
      return false;
    }
    if (!words.value(text)) {
      error = "missing value for " + name;
      return false;
    }
    if (name == "--low") {
      if (!readFloatOption(name, text, 0.0f, true, line.edgesLow, error)) return false;
    } else if (name == "--high") {
      if (!readFloatOption(name, text, 0.0f, true, line.edgesHigh, error)) return false;
    } else if (name == "--scale") {
      if (!readFloatOption(name, text, 0.0f, false, line.edgesScale, error)) return false;
    } else {
      if (text.empty()) {
        error = "invalid value for --edges: an empty file name";
        return false;
      }
      line.edgesPicture = text;
    }
  }
  if (line.edgesLow > line.edgesHigh) {
    error = "--low must not exceed --high";
    return false;
  }
  const std::vector<std::string> positional = words.rest();
  if (positional.size() != 2) {
    error = positional.size() < 2 ? "expected IMAGE OUTPUT after the edges options"
                                  : "unexpected argument " + positional[2];
    return false;
  }
  line.image = positional[0];
  line.output = positional[1];
  return true;
}


constexpr int segments_argument_count = 2;  // IMAGE OUTPUT

bool parseSegments(int argc, char** argv, CommandLine& line, std::string& error) {
  OptionReader words(argc, argv, 2);
  std::string name, text;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (name != "--threshold" && name != "--min-size" && name != "--labels") {
      error = "unknown option " + name;
      return false;
    }
    if (!words.value(text)) {
      error = "missing value for " + name;
      return false;
    }
    if (name == "--threshold") {
      if (!readFloatOption(name, text, 0.0f, true, line.segmentThreshold, error)) return false;
    } else if (name == "--min-size") {
      long long value = 0;
      if (!readIntOption(name, text, 0, 1LL << 30, value, error)) return false;
      line.segmentMinSize = static_cast<int>(value);
    } else {
      if (text.empty()) {
        error = "invalid value for --labels: empty file name";
        return false;
      }
      line.labelsPicture = text;
    }
  }
  const std::vector<std::string> positional = words.rest();
  if (positional.size() < static_cast<std::size_t>(segments_argument_count)) {
    error = "expected IMAGE OUTPUT after segments";
    return false;
  }
  if (positional.size() > static_cast<std::size_t>(segments_argument_count)) {
    error = "unexpected argument " + positional[segments_argument_count];
    return false;
  }
  line.image = positional[0];
  line.output = positional[1];
  return true;
}

}  // namespace

bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
  error.clear();
  line = CommandLine();
  if (argc > 0) line.programName = argv[0];
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    line.command = Command::help;
    return true;
  }
  if (argc > 1 && std::strcmp(argv[1], "edges") == 0) {
    line.command = Command::edges;
    return parseEdges(argc, argv, line, error);
  }
  if (argc > 1 && std::strcmp(argv[1], "segments") == 0) {
    line.command = Command::segments;
    return parseSegments(argc, argv, line, error);
  }
  line.command = Command::describe;
  return parseDescribe(argc, argv, line, error);
}

}  // namespace regdesc
