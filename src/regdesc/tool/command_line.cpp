// Parsing of the tool's words: the command, its options and its positional arguments.
#include <regdesc/tool/command_line.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <regdesc/describing/describe_regions.h>
#include <regdesc/describing/descriptor_registry.h>
#include <regdesc/detectors/detect_regions.h>
#include <regdesc/detectors/detector_settings.h>
#include <regdesc/support/parallel_tasks.h>
#include <regdesc/tool/compute_desc.h>

namespace regdesc {

namespace {

// Turns the tool's words into a CommandLine, or into false with a message in error.
// parseCommandWords chooses the command by its first word and hands the words to that command's
// parser, or to parseDescribe when no command is named. The parsers share one pattern: they loop
// over OptionReader, offer a name to the shared option readers first, then to their own list, and
// after the loop check combinations and assign the positional words. Fields are filled while
// reading, so a line is complete only when true is returned. Checks between options wait until the
// loop ends, which makes option order irrelevant to them.
constexpr int classic_argument_count = 4;  // ANGLE_MODE IMAGE REGIONS OUTPUT

// A single dash is not enough: "-1" as an angle mode and "-" for the regions stay positional.
bool isOption(const char* word) { return std::strncmp(word, "--", 2) == 0; }

// The words of one command. Options may stand anywhere among the positional words: a
// word starting with "--" is an option ("--name value" or "--name=value"), except after
// the word "--", which makes every later word positional (a file name starting with
// "--").
class OptionReader {
 public:
  // first is the index where reading starts: 0 when describing, which has no command word, 1 after
  // a command word, and 2 after a command word and a format.
  OptionReader(const std::vector<std::string>& words, std::size_t first)
      : words_(words), next_(first) {}

  // True while another option follows; name receives it without its value. Positional
  // words on the way are kept for rest().
  bool nextOption(std::string& name) {
    while (next_ < words_.size()) {
      const std::string& word = words_[next_++];
      // Only the first "--" is dropped; a second one arrives with optionsEnded_ set and is kept as
      // a positional word.
      if (!optionsEnded_ && word == "--") {
        optionsEnded_ = true;
        continue;
      }
      if (optionsEnded_ || !isOption(word.c_str())) {
        positional_.push_back(word);
        continue;
      }
      name = word;
      // The split is at the first equals sign, so "--edges=a=b.png" gives the name "--edges" and
      // the value "a=b.png".
      const std::size_t equals = name.find('=');
      // The state of the previous option is cleared here, or value() would hand its text to an
      // option written without "=".
      inlineValue_.clear();
      hasInlineValue_ = equals != std::string::npos;
      if (hasInlineValue_) {
        inlineValue_ = name.substr(equals + 1);
        name.resize(equals);
      }
      return true;
    }
    return false;
  }
  // The value of the option just read; false when the words have run out.
  bool value(std::string& text) {
    if (hasInlineValue_) {
      text = inlineValue_;
      return true;
    }
    if (next_ >= words_.size()) return false;
    // The next word is taken whatever it looks like: in "--threshold --quiet" the value is
    // "--quiet", which the number parser then refuses.
    text = words_[next_++];
    return true;
  }
  // The positional words, in order (once nextOption has returned false).
  std::vector<std::string> rest() const { return positional_; }

 private:
  // A reference, not a copy: the vector of words must outlive the reader.
  const std::vector<std::string>& words_;
  std::size_t next_;
  std::string inlineValue_;
  // Kept apart from the text so that "--angles=" counts as an empty value and does not swallow the
  // next word.
  bool hasInlineValue_ = false;
  bool optionsEnded_ = false;
  std::vector<std::string> positional_;
};

// Reads a decimal number that must fill the whole text: "12" passes, "12x" and "" do not. value is
// left alone on failure.
bool parseWholeLong(const std::string& text, long long& value) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise be taken for one of this call.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = parsed;
  return true;
}

// Like parseWholeLong, for a finite number that fits a float; value is left alone on failure.
bool parseWholeFloat(const std::string& text, float& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan" and returns infinity on overflow, hence the test for a
  // finite value. The bound of 3.0e38 lies below the largest float, about 3.4e38, so the narrowing
  // below cannot overflow.
  if (*end != '\0' || !std::isfinite(parsed) || std::fabs(parsed) > 3.0e38) return false;
  value = static_cast<float>(parsed);
  return true;
}

}  // namespace

// Both bounds are inclusive. A number outside them has already been stored in value when false is
// returned, so callers must use value only on success; they read into a local and copy it
// afterwards.
bool readIntOption(const std::string& name, const std::string& text, long long minimum,
                   long long maximum, long long& value, std::string& error) {
  if (!parseWholeLong(text, value) || value < minimum || value > maximum) {
    error = "invalid value for " + name + ": " + text;
    return false;
  }
  return true;
}

// minimum itself passes only with minimumAllowed. The comparison is made after narrowing to float,
// so "1e-60" has become 0 and is refused where 0 is not allowed.
bool readFloatOption(const std::string& name, const std::string& text, float minimum,
                     bool minimumAllowed, float& value, std::string& error) {
  if (!parseWholeFloat(text, value) || value < minimum || (!minimumAllowed && value == minimum)) {
    error = "invalid value for " + name + ": " + text;
    return false;
  }
  return true;
}

std::vector<std::string> descriptorNames() {
  std::vector<std::string> names;
  for (const DescriptorInfo& entry : descriptorRegistry()) names.emplace_back(entry.name);
  return names;
}

// The classic road has one radius for all detectors. The pipeline road uses 6 for the three
// detectors named here, and every other combination falls back to defaultRegionRadius: "dog" on
// the pipeline road gives 6, while "hessian-affine" there gives its own default.
float defaultDetectorRadius(const std::string& detector, DetectionUse use) {
  if (use == DetectionUse::classicRoad) return 7.5f;
  const bool circles =
      detector == "hessian-laplace" || detector == "harris-laplace" || detector == "dog";
  return use == DetectionUse::pipelineRoad && circles ? 6.0f : defaultRegionRadius(detector);
}

// The streams are passed on as pointers, so they must live as long as the context is used. The
// thread count is copied as given, with a 0 from --threads not resolved here.
RunContext runContextOf(const CommandLine& line, std::ostream* out, std::ostream* err) {
  RunContext context;
  context.threads = line.threads;
  context.maxPixels = static_cast<std::uint64_t>(line.maxPixels);
  context.out = out;
  context.err = err;
  context.quiet = line.quiet;
  return context;
}

namespace {

// Options every command takes; false for a name that is not one of them.
bool readSharedOption(const std::string& name, OptionReader& words, CommandLine& line,
                      std::string& error, bool& known) {
  // The return value and known answer different questions: false means a refused value with error
  // set, while a name that is not handled here returns true with known false, so that the caller
  // can try its next list.
  known = true;
  std::string text;
  if (name == "--quiet") {
    line.quiet = true;
    return true;
  }
  if (name == "--threads" || name == "--max-pixels") {
    if (!words.value(text)) {
      error = "missing value for " + name;
      return false;
    }
    long long value = 0;
    if (name == "--threads") {
      if (!readIntOption(name, text, 0, max_thread_count, value, error)) return false;
      line.threads = static_cast<int>(value);
    } else {
      // The upper bound is 2 to the power 40, beyond a 32-bit int, so the value stays a long long.
      if (!readIntOption(name, text, 1, 1LL << 40, value, error)) return false;
      line.maxPixels = value;
    }
    return true;
  }
  known = false;
  return true;
}

// The words after the options: exactly count of them, else false with "expected
// EXPECTED" (too few) or the first word too many.
bool positionalWords(const OptionReader& words, std::size_t count, const std::string& expected,
                     std::vector<std::string>& positional, std::string& error) {
  // The words are complete only after nextOption has returned false, so callers finish their loop
  // first.
  positional = words.rest();
  if (positional.size() == count) return true;
  // With count 2 and the words a b c, positional[2] names c, the first word too many.
  error = positional.size() < count ? "expected " + expected : "unexpected argument " + positional[count];
  return false;
}

// Reads the value of option name; false with "missing value for NAME" when there is none.
bool optionValue(OptionReader& words, const std::string& name, std::string& text, std::string& error) {
  if (words.value(text)) return true;
  error = "missing value for " + name;
  return false;
}

bool readDoubleOption(const std::string& name, const std::string& text, double minimum,
                      bool minimumAllowed, double& value, std::string& error) {
  // The text is checked as a float, to share its rules and message, and then read again as a
  // double. Assigning narrow instead would turn 0.1 into about 0.100000001. value changes only on
  // success.
  float narrow = 0;
  if (!readFloatOption(name, text, static_cast<float>(minimum), minimumAllowed, narrow, error))
    return false;
  value = std::strtod(text.c_str(), nullptr);
  return true;
}

// --angles FILE: the angle file's name, not empty.
bool readAnglesOption(OptionReader& words, CommandLine& line, std::string& error) {
  if (!optionValue(words, "--angles", line.angles, error)) return false;
  if (!line.angles.empty()) return true;
  error = "invalid value for --angles: an empty file name";
  return false;
}

// The detector options shared by detect and the describing command's one-step form.
// Settings that only some detectors take are noted in line.detectorSettings, for
// checkDetectorSettings once the detector is known.
bool readDetectorOption(const std::string& name, OptionReader& words, CommandLine& line,
                        std::string& error, bool& known) {
  known = true;
  std::string text;
  // Names returned by nextOption start with "--", so this leaves the bare name that
  // detectorSettingApplies expects.
  const std::string setting = name.substr(2);
  if (name == "--upsample" || name == "--no-upsample") {
    line.upsample = name == "--upsample";
    // Both spellings are noted under the one setting "upsample"; the last one given decides the
    // flag.
    line.detectorSettings.push_back("upsample");
    return true;
  }
  if (name == "--detector") {
    if (!optionValue(words, name, text, error)) return false;
    // The name is checked before it is stored, so line.detector holds a known name whenever this
    // option set it.
    const std::vector<std::string> names = allDetectorNames();
    if (std::find(names.begin(), names.end(), text) == names.end()) {
      error = "unknown detector " + text + " (known: " + joinedNames(names) + ")";
      return false;
    }
    line.detector = text;
    return true;
  }
  if (name == "--max-regions") {
    long long value = 0;
    if (!optionValue(words, name, text, error) || !readIntOption(name, text, 0, max_kept_regions, value, error))
      return false;
    line.maxRegions = static_cast<int>(value);
    return true;
  }
  if (name == "--threshold") {
    line.detectorSettings.push_back(setting);
    return optionValue(words, name, text, error) &&
           readFloatOption(name, text, 0.0f, true, line.detectorThreshold, error);
  }
  if (name == "--radius") {
    // --radius, like --max-regions, is not noted in detectorSettings and so is accepted with every
    // detector.
    return optionValue(words, name, text, error) &&
           readFloatOption(name, text, 0.0f, false, line.detectorRadius, error);
  }
  if (name == "--step") {
    line.detectorSettings.push_back(setting);
    return optionValue(words, name, text, error) &&
           readFloatOption(name, text, 0.0f, false, line.denseStep, error);
  }
  if (name == "--scales") {
    line.detectorSettings.push_back(setting);
    if (!optionValue(words, name, text, error)) return false;
    // A second --scales replaces the first list instead of adding to it.
    line.denseScales.clear();
    std::size_t start = 0;
    // The test is <= so that an empty last piece is still looked at. "1,2," reads 1 and 2, then
    // start equals the length 4 and the empty piece is refused; in "1,2" start moves to 4, past
    // the length 3, and the loop ends.
    while (start <= text.size()) {
      const std::size_t comma = std::min(text.find(',', start), text.size());
      float scale = 0;
      if (!readFloatOption(name, text.substr(start, comma - start), 0.0f, false, scale, error)) {
        // Replaces the message about the single piece, so that the user sees the whole list as
        // typed.
        error = "invalid value for --scales: " + text;
        return false;
      }
      line.denseScales.push_back(scale);
      start = comma + 1;
    }
    return true;
  }
  if (name == "--mser-file") {
    line.detectorSettings.push_back(setting);
    if (!optionValue(words, name, text, error)) return false;
    if (text.empty()) {
      error = "invalid value for --mser-file: an empty file name";
      return false;
    }
    line.mserFile = text;
    return true;
  }
  const std::vector<std::string>& mserNames = mserOptionNames();
  // The names in this list carry their dashes, unlike the setting noted on the next line.
  if (std::find(mserNames.begin(), mserNames.end(), name) != mserNames.end()) {
    line.detectorSettings.push_back(setting);
    return optionValue(words, name, text, error) && parseMserOption(name, text, line.mser, error);
  }
  known = false;
  return true;
}

// Refuses a setting the chosen detector does not use, which would be ignored.
bool checkDetectorSettings(const CommandLine& line, std::string& error) {
  // The settings are checked in the order they were given, so the message names the first that
  // does not fit. line.detector must be set by then, which is why callers run this after all
  // options are read.
  for (const std::string& setting : line.detectorSettings) {
    if (detectorSettingApplies(line.detector, setting)) continue;
    error = "--" + setting + " does not apply to --detector " + line.detector + " (only to " +
            detectorsTaking(setting) + ")";
    return false;
  }
  return true;
}

// Parses the describing command, which has no word of its own, and its --batch form. Names go to
// the shared options, then to the detector options, then to the list below; after the loop come
// the checks on combinations, with the batch form returning before the positional words are
// counted.
bool parseDescribe(const std::vector<std::string>& all, CommandLine& line, std::string& error) {
  OptionReader words(all, 0);
  std::string name, text;
  bool anyOption = false, factorGiven = false, detectorOptionGiven = false;
  while (words.nextOption(name)) {
    anyOption = true;
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (!readDetectorOption(name, words, line, error, known)) return false;
    if (known) {
      // --detector itself does not count: the flag serves to refuse detector options that come
      // without it.
      detectorOptionGiven = detectorOptionGiven || name != "--detector";
      continue;
    }
    if (name == "--root") {
      line.root = true;
      continue;
    }
    if (name == "--batch") {
      // An empty name is refused at once, because an empty batchList later means that --batch was
      // not given.
      if (!words.value(text) || text.empty()) {
        error = "missing value for " + name;
        return false;
      }
      line.batchList = text;
      continue;
    }
    // The name is checked before a value is read, so an unknown last word is reported as unknown
    // and not as missing its value.
    if (name != "--descriptor" && name != "--factor" && name != "--max-scale" && name != "--angles") {
      error = "unknown option " + name;
      return false;
    }
    if (!words.value(text)) {
      error = "missing value for " + name;
      return false;
    }
    if (name == "--descriptor") {
      // Refusing unknown names here is what allows the later findDescriptor(line.descriptor) to be
      // dereferenced without another test.
      if (findDescriptor(text) == nullptr) {
        error = "unknown descriptor " + text + " (known: " + joinedNames(descriptorNames()) + ")";
        return false;
      }
      line.descriptor = text;
    } else if (name == "--angles") {
      line.angles = text;
      if (text.empty()) {
        error = "invalid value for --angles: an empty file name";
        return false;
      }
    } else if (name == "--max-scale") {
      if (!readFloatOption(name, text, 0.0f, false, line.maxScale, error)) return false;
    } else {
      if (!readFloatOption(name, text, 0.0f, false, line.factor, error)) return false;
      factorGiven = true;
    }
  }
  // No --descriptor means the classic descriptor, which is asked in the same way as a named one.
  if (line.root && !descriptorTakesRoot(line.descriptor.empty() ? classicDescriptor()
                                                                   : *findDescriptor(line.descriptor))) {
    error = "--root needs the classic road or --descriptor sift";
    return false;
  }
  // The option accepts only values above 0, so a negative maxScale stands for one that was not
  // given.
  if (line.maxScale >= 0.0f && line.descriptor != "clbp") {
    error = "--max-scale needs --descriptor clbp";
    return false;
  }

  const std::vector<std::string> positional = words.rest();
  if (!line.batchList.empty()) {
    // From here on the run is a batch: any positional word is refused, and image, regions and
    // output stay unset.
    line.command = Command::batch;
    // The jobs carry their own words; only the shared options go with --batch.
    if (!line.angles.empty()) {
      error = "--angles belongs on the job lines of a batch";
      return false;
    }
    if (!positional.empty()) {
      error = "unexpected argument " + positional[0] + " after --batch";
      return false;
    }
    if (!line.descriptor.empty() || line.root) {
      error = std::string(line.root ? "--root" : "--descriptor") + " belongs on the job lines of a batch";
      return false;
    }
    return true;
  }
  if (positional.size() < static_cast<std::size_t>(classic_argument_count)) {
    // The classic answer to too few words is the usage text alone.
    if (!anyOption) return false;
    error = "expected ANGLE_MODE IMAGE REGIONS OUTPUT besides the options";
    return false;
  }
  // Words after OUTPUT are a mistake (a name with a blank, a forgotten option): refused.
  if (positional.size() > static_cast<std::size_t>(classic_argument_count)) {
    // Index 4 is the first word after OUTPUT.
    error = "unexpected argument " + positional[classic_argument_count];
    return false;
  }
  // Regions are detected in the one-step form: REGIONS stands as "-".
  if (!line.detector.empty() && positional[2] != "-") {
    error = "with --detector, REGIONS is - (the regions are detected)";
    return false;
  }
  if (line.detector.empty() && detectorOptionGiven) {
    error = "detector options need --detector";
    return false;
  }
  // This runs only with a detector named, since the check compares settings with that detector.
  if (!line.detector.empty() && !checkDetectorSettings(line, error)) return false;
  // An option that does not apply to the chosen road would be ignored: refused instead.
  const DescriptorInfo* chosen = line.descriptor.empty() ? nullptr : findDescriptor(line.descriptor);
  // No --descriptor leaves chosen null, so --factor is refused there as well as for descriptors of
  // other roads.
  if (factorGiven && (chosen == nullptr || chosen->road != DescriptorRoad::pipeline)) {
    error = "--factor needs a --descriptor of the region pipeline";
    return false;
  }
  line.angleMode = parseAngleMode(positional[0].c_str());
  line.image = positional[1];
  line.regions = positional[2];
  line.output = positional[3];
  return true;
}

// edges [--low L] [--high H] [--scale S] [--edges FILE.png] IMAGE OUTPUT
bool parseEdges(const std::vector<std::string>& all, CommandLine& line, std::string& error) {
  // Reading starts at 1, past the word "edges".
  OptionReader words(all, 1);
  std::string name, text;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (name == "--angles") {
      if (!readAnglesOption(words, line, error)) return false;
      continue;
    }
    if (name != "--low" && name != "--high" && name != "--scale" && name != "--edges") {
      error = "unknown option " + name;
      return false;
    }
    if (!words.value(text)) {
      error = "missing value for " + name;
      return false;
    }
    if (name == "--low") {
      // Both thresholds may be 0, while --scale must be above 0.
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
  // Compared after the loop, so the two may come in either order and one given alone is held
  // against the other's default. Equal values pass.
  if (line.edgesLow > line.edgesHigh) {
    error = "--low must not exceed --high";
    return false;
  }
  std::vector<std::string> positional;
  if (!positionalWords(words, 2, "IMAGE OUTPUT besides the edges options", positional, error))
    return false;
  line.image = positional[0];
  line.output = positional[1];
  return true;
}


constexpr std::size_t segments_argument_count = 2;  // IMAGE OUTPUT

// Takes --threshold, --min-size, --labels and --angles besides the shared options, then exactly
// IMAGE and OUTPUT.
bool parseSegments(const std::vector<std::string>& all, CommandLine& line, std::string& error) {
  OptionReader words(all, 1);
  std::string name, text;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (name == "--angles") {
      if (!readAnglesOption(words, line, error)) return false;
      continue;
    }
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
      // The upper bound of 2 to the power 30 fits an int, so the cast on the next line loses
      // nothing; 0 is accepted.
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
  std::vector<std::string> positional;
  if (!positionalWords(words, segments_argument_count, "IMAGE OUTPUT besides the segments options", positional, error))
    return false;
  line.image = positional[0];
  line.output = positional[1];
  return true;
}

// detect [--detector NAME] [--max-regions N] [--threshold T] [--radius K] [--full]
//        [--upsample | --no-upsample] [--step S] [--scales A,B] [MSER options]
//        [--mser-file FILE] IMAGE REGIONS
bool parseDetect(const std::vector<std::string>& all, CommandLine& line, std::string& error) {
  OptionReader words(all, 1);
  // Set before the options are read, so that --detector can replace it and checkDetectorSettings
  // has a name even when the option is left out.
  line.detector = "hessian-affine";
  std::string name, text;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (!readDetectorOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (name == "--full") {
      line.fullFormat = true;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  if (!checkDetectorSettings(line, error)) return false;
  std::vector<std::string> positional;
  if (!positionalWords(words, 2, "IMAGE REGIONS besides the detect options", positional, error))
    return false;
  line.image = positional[0];
  // REGIONS is what this command produces, so it goes to line.output; describing, which reads such
  // a file, keeps it in line.regions.
  line.output = positional[1];
  return true;
}

// The options of verification (verify, match --verify): known is false for other names.
// --model is verify's; match takes the model as the value of --verify.
bool readVerifyOption(const std::string& name, OptionReader& words, CommandLine& line, std::string& error,
                      bool& known) {
  known = true;
  std::string text;
  // Both spellings are accepted here, so each caller has to refuse the one that is not its own:
  // parseMatch does not pass --model on, and parseVerify does not pass --verify on.
  if (name == "--model" || name == "--verify") {
    if (!optionValue(words, name, text, error)) return false;
    if (!parseVerifyModel(text, line.verify.model)) {
      error = "invalid value for " + name + ": " + text + " (homography, fundamental or affine)";
      return false;
    }
  } else if (name == "--threshold") {
    // This is the threshold of verification, stored as a double; the detector and segments options
    // of the same name fill other fields.
    if (!optionValue(words, name, text, error) ||
        !readDoubleOption(name, text, 0.0, false, line.verify.threshold, error))
      return false;
  } else if (name == "--confidence") {
    if (!optionValue(words, name, text, error) ||
        !readDoubleOption(name, text, 0.0, false, line.verify.confidence, error))
      return false;
  } else if (name == "--max-iterations") {
    long long value = 0;
    if (!optionValue(words, name, text, error) ||
        !readIntOption(name, text, 1, max_verify_iterations, value, error))
      return false;
    line.verify.maxIterations = static_cast<int>(value);
  } else if (name == "--seed") {
    long long value = 0;
    // A bound of 2 to the power 62 keeps the seed within a signed 64-bit number, so the cast below
    // keeps its value.
    if (!optionValue(words, name, text, error) || !readIntOption(name, text, 0, 1LL << 62, value, error))
      return false;
    line.verify.seed = static_cast<std::uint64_t>(value);
  } else {
    known = false;
  }
  return true;
}

// match [--ratio R] [--mutual] [--max-distance D] [--verify MODEL [verify options]]
//       DESC1 DESC2 MATCHES
bool parseMatch(const std::vector<std::string>& all, CommandLine& line, std::string& error) {
  OptionReader words(all, 1);
  std::string name, text;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    // --model skips the verification options with known still false from readSharedOption, and so
    // ends in the unknown option branch below.
    if (name != "--model") {
      if (!readVerifyOption(name, words, line, error, known)) return false;
      // Giving a model is what switches verification on; the other verification options only
      // change its settings.
      if (name == "--verify") line.verifyMatches = true;
      if (known) continue;
    }
    if (name == "--mutual") {
      line.mutual = true;
    } else if (name == "--ratio") {
      if (!optionValue(words, name, text, error) ||
          !readDoubleOption(name, text, 0.0, false, line.ratio, error))
        return false;
    } else if (name == "--max-distance") {
      // A distance of 0 is accepted, unlike a ratio of 0.
      if (!optionValue(words, name, text, error) ||
          !readDoubleOption(name, text, 0.0, true, line.maxDistance, error))
        return false;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  std::vector<std::string> positional;
  if (!positionalWords(words, 3, "DESC1 DESC2 MATCHES besides the match options", positional, error))
    return false;
  // No flag is kept for each option: one given without --verify is noticed because its value
  // differs from a fresh set of defaults. The check comes after the loop, so --verify may follow
  // the options it belongs to.
  const VerifyOptions defaults;
  if (!line.verifyMatches && (line.verify.threshold != defaults.threshold ||
                              line.verify.confidence != defaults.confidence ||
                              line.verify.maxIterations != defaults.maxIterations || line.verify.seed != defaults.seed)) {
    error = "verification options need --verify MODEL";
    return false;
  }
  if (line.verifyMatches && !checkVerifyOptions(line.verify, error)) return false;
  // The two descriptor files travel in regions and regions2, and output takes the matches file.
  line.regions = positional[0];
  line.regions2 = positional[1];
  line.output = positional[2];
  return true;
}

// verify [--model M] [--threshold PX] [--confidence C] [--max-iterations N] [--seed S]
//        DESC1 DESC2 MATCHES INLIERS
bool parseVerify(const std::vector<std::string>& all, CommandLine& line, std::string& error) {
  OptionReader words(all, 1);
  std::string name;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    // --verify belongs to match. The first test keeps it from being read, known is still false
    // from readSharedOption, and the next test reports it as unknown.
    if (name != "--verify" && !readVerifyOption(name, words, line, error, known)) return false;
    if (!known || name == "--verify") {
      error = "unknown option " + name;
      return false;
    }
  }
  if (!checkVerifyOptions(line.verify, error)) return false;
  std::vector<std::string> positional;
  if (!positionalWords(words, 4, "DESC1 DESC2 MATCHES INLIERS after the verify options", positional, error))
    return false;
  line.regions = positional[0];
  line.regions2 = positional[1];
  // Here the matches file is an input in line.matches, whereas match writes its own to
  // line.output.
  line.matches = positional[2];
  line.inliers = positional[3];
  return true;
}

// evaluate --homography H --out DIR [--descriptors DESC1 DESC2] [--estimated H_EST] [--overlap E]
//          [--match-overlap E] [--normalised-radius R] IMAGE1 REGIONS1 IMAGE2 REGIONS2
bool parseEvaluate(const std::vector<std::string>& all, CommandLine& line, std::string& error) {
  OptionReader words(all, 1);
  std::string name, text;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (name == "--homography" || name == "--out" || name == "--estimated") {
      if (!optionValue(words, name, text, error)) return false;
      // An empty name is refused so that an empty field after the loop can only mean that the
      // option was not given.
      if (text.empty()) {
        error = "invalid value for " + name + ": an empty name";
        return false;
      }
      (name == "--out" ? line.outFolder : name == "--estimated" ? line.estimatedHomography : line.homography) = text;
    } else if (name == "--descriptors") {
      // This option takes two words: in "--descriptors a b", a goes to descriptors1 and b to
      // descriptors2.
      if (!optionValue(words, name, line.descriptors1, error) ||
          !optionValue(words, name, line.descriptors2, error))
        return false;
    } else if (name == "--overlap" || name == "--match-overlap") {
      // The reference lets both options share one set of checks. Values must lie above 0 and at
      // most 1; one above 1 is already stored when it is refused, which does no harm as the parse
      // fails.
      double& value = name == "--overlap" ? line.overlapThreshold : line.matchOverlap;
      if (!optionValue(words, name, text, error) || !readDoubleOption(name, text, 0.0, false, value, error))
        return false;
      if (value > 1) {
        error = "invalid value for " + name + ": " + text;
        return false;
      }
    } else if (name == "--normalised-radius") {
      if (!optionValue(words, name, text, error) ||
          !readDoubleOption(name, text, 0.0, false, line.normalisedRadius, error))
        return false;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  // Both names are required although they are written as options, and this is checked once the
  // order of words no longer matters.
  if (line.homography.empty() || line.outFolder.empty()) {
    error = "evaluate needs --homography H and --out DIR";
    return false;
  }
  std::vector<std::string> positional;
  if (!positionalWords(words, 4, "IMAGE1 REGIONS1 IMAGE2 REGIONS2 besides the evaluate options",
                       positional, error))
    return false;
  line.image = positional[0];
  line.regions = positional[1];
  line.image2 = positional[2];
  line.regions2 = positional[3];
  return true;
}

// draw [--angles FILE] [--matches MATCHES IMAGE2 REGIONS2] [--homography H] IMAGE REGIONS PICTURE
bool parseDraw(const std::vector<std::string>& all, CommandLine& line, std::string& error) {
  OptionReader words(all, 1);
  std::string name, text;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (name == "--angles" || name == "--homography") {
      if (!optionValue(words, name, text, error)) return false;
      if (text.empty()) {
        error = "invalid value for " + name + ": an empty file name";
        return false;
      }
      (name == "--angles" ? line.angles : line.homography) = text;
    } else if (name == "--matches") {
      // This option takes three words, in the order MATCHES IMAGE2 REGIONS2; the first picture's
      // files are the positional ones.
      if (!optionValue(words, name, line.matches, error) || !optionValue(words, name, line.image2, error) ||
          !optionValue(words, name, line.regions2, error))
        return false;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  // A homography is accepted only along with matches, and angles below only without them, so the
  // two can never be combined.
  if (!line.homography.empty() && line.matches.empty()) {
    error = "--homography needs --matches";
    return false;
  }
  if (!line.angles.empty() && !line.matches.empty()) {
    error = "--angles draws regions, not matches";
    return false;
  }
  std::vector<std::string> positional;
  if (!positionalWords(words, 3, "IMAGE REGIONS PICTURE besides the draw options", positional, error))
    return false;
  line.image = positional[0];
  line.regions = positional[1];
  line.output = positional[2];
  return true;
}

// export colmap|h5 [options] DATABASE|FEATURES IMAGE_FOLDER IMAGE DESC [IMAGE DESC ...]
// import colmap|h5 [options] DATABASE|FEATURES OUTPUT_FOLDER
bool parseExchange(const std::vector<std::string>& all, CommandLine& line, std::string& error) {
  // export and import share this parser, so line.command must be set before the call, as
  // parseCommandWords does.
  const bool exporting = line.command == Command::exportFeatures;
  // The format must be the word right after the command. The length is tested first, which keeps
  // all[1] from being read when the command stands alone.
  if (all.size() < 2 || (all[1] != "colmap" && all[1] != "h5")) {
    error = all[0] + " needs a format: colmap or h5";
    return false;
  }
  line.exchangeFormat = all[1];
  const bool colmap = line.exchangeFormat == "colmap";
  OptionReader words(all, 2);
  std::string name, text;
  while (words.nextOption(name)) {
    bool known = false;
    if (!readSharedOption(name, words, line, error, known)) return false;
    if (known) continue;
    if (exporting && name == "--matches") {
      // Each --matches takes three words and may be repeated; the words are appended to one flat
      // list, so two uses give six entries.
      for (int k = 0; k < 3; ++k) {
        if (!optionValue(words, name, text, error)) return false;
        line.exchangeMatches.push_back(text);
      }
    } else if (exporting && colmap && name == "--single-camera") {
      line.singleCamera = true;
    } else if (exporting && !colmap && name == "--match-file") {
      if (!optionValue(words, name, line.matchesOutput, error)) return false;
      if (line.matchesOutput.empty()) {
        error = "invalid value for --match-file: an empty file name";
        return false;
      }
    } else if (!exporting && !colmap && name == "--radius") {
      if (!optionValue(words, name, text, error) || !readFloatOption(name, text, 0.0f, false, line.importRadius, error))
        return false;
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  // Only h5 needs this test: --match-file is not accepted with colmap.
  if (!colmap && !line.exchangeMatches.empty() && line.matchesOutput.empty()) {
    error = "--matches needs --match-file FILE";
    return false;
  }
  const std::vector<std::string> positional = words.rest();
  const std::string target = colmap ? "DATABASE" : "FEATURES";
  if (!exporting) {
    std::vector<std::string> two;
    if (!positionalWords(words, 2, target + " OUTPUT_FOLDER after the import options", two, error)) return false;
    // As in export, line.output holds the DATABASE or FEATURES name; line.image, the image folder
    // in export, holds OUTPUT_FOLDER here.
    line.output = two[0];
    line.image = two[1];
    return true;
  }
  // The target, the folder and at least one pair make 4 words, and further pairs keep the number
  // even: 6 words are two pairs, 5 are refused.
  if (positional.size() < 4 || positional.size() % 2 != 0) {
    error = "expected " + target + " IMAGE_FOLDER and IMAGE DESC pairs after the export options";
    return false;
  }
  line.output = positional[0];
  line.image = positional[1];
  // The pairs stay flat, with images at even places and their descriptor files at odd ones.
  line.exchangeFiles.assign(positional.begin() + 2, positional.end());
  return true;
}

// True when the words ask for a command's usage: --help anywhere after the command.
bool asksForHelp(const std::vector<std::string>& words, std::size_t first) {
  for (std::size_t k = first; k < words.size(); ++k)
    if (words[k] == "--help") return true;
  return false;
}

}  // namespace

bool parseCommandWords(const std::vector<std::string>& words, const std::string& programName,
                       CommandLine& line, std::string& error) {
  // Both results are reset first, so a CommandLine used before brings no options or message into
  // this parse.
  error.clear();
  line = CommandLine();
  line.programName = programName;
  // "-h" is recognised only as the first word, while "--help" is also found further on by
  // asksForHelp.
  if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
    line.command = Command::help;
    return true;
  }
  if (!words.empty() && words[0] == "--version") {
    line.command = Command::version;
    return true;
  }
  struct Named {
    const char* word;
    Command command;
    // The parser receives all the words, the command's own included, which is why the readers
    // start at index 1 or 2.
    bool (*parse)(const std::vector<std::string>&, CommandLine&, std::string&);
  };
  static const Named commands[] = {
      {"edges", Command::edges, parseEdges},
      {"segments", Command::segments, parseSegments},
      {"detect", Command::detect, parseDetect},
      {"match", Command::match, parseMatch},
      {"evaluate", Command::evaluate, parseEvaluate},
      {"draw", Command::draw, parseDraw},
      {"export", Command::exportFeatures, parseExchange},
      {"import", Command::importFeatures, parseExchange},
      {"verify", Command::verify, parseVerify},
  };
  // The options every command shares may also stand before the command's word
  // ("--threads 2 detect ..."): they are read as if they followed it.
  std::size_t shared = 0;
  // Counts the leading words that are shared options. "--threads 2 --quiet detect" gives 3, the
  // number after --threads being skipped unread; readSharedOption checks it later.
  while (shared < words.size()) {
    const std::string& word = words[shared];
    if (word == "--quiet" || word.rfind("--threads=", 0) == 0 || word.rfind("--max-pixels=", 0) == 0) {
      ++shared;
    } else if ((word == "--threads" || word == "--max-pixels") && shared + 1 < words.size()) {
      shared += 2;
    } else {
      break;
    }
  }
  // The second test keeps words[shared] within the vector when there is nothing but shared
  // options.
  if (shared > 0 && shared < words.size()) {
    for (const Named& named : commands) {
      if (words[shared] != named.word) continue;
      // "--threads 2 detect a b" becomes "detect --threads 2 a b".
      std::vector<std::string> moved{words[shared]};
      moved.insert(moved.end(), words.begin(), words.begin() + static_cast<std::ptrdiff_t>(shared));
      moved.insert(moved.end(), words.begin() + static_cast<std::ptrdiff_t>(shared) + 1, words.end());
      // The call goes only one level deep, because the moved list starts with a command word and
      // no shared option is counted there. If no command word follows the options, the words go on
      // unchanged to the describing command.
      return parseCommandWords(moved, programName, line, error);
    }
  }
  for (const Named& named : commands) {
    if (words.empty() || words[0] != named.word) continue;
    // Help is looked for before parsing, so it is given even when the other words would be
    // refused.
    if (asksForHelp(words, 1)) {
      line.command = Command::help;
      line.helpTopic = named.command;
      return true;
    }
    // Set before the call because parseExchange reads it to tell export from import.
    line.command = named.command;
    return named.parse(words, line, error);
  }
  if (asksForHelp(words, 0)) {
    line.command = Command::help;
    line.helpTopic = Command::describe;
    return true;
  }
  // Words that start with no command name belong to the describing command, as in "2 image.ppm
  // image.regions out". An empty list ends here too and is refused for too few words.
  // parseDescribe changes the command to batch when --batch is given.
  line.command = Command::describe;
  return parseDescribe(words, line, error);
}

bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
  std::vector<std::string> words;
  // Starts at 1, because argv[0] is the program's name and not one of its words.
  for (int k = 1; k < argc; ++k) words.emplace_back(argv[k]);
  // argc can be 0 when the caller passes no arguments at all, and then argv[0] is a null pointer
  // that must not become a string.
  return parseCommandWords(words, argc > 0 ? argv[0] : "regdesc", line, error);
}

}  // namespace regdesc
