// The describing command: region file and image in, the describing loop, progress text
// in the form each road has always printed, warnings, and the files published together.
#include <regdesc/tool/describe_command.h>

#include <time.h>

#include <algorithm>
#include <memory>

#include <regdesc/detectors/mser_features.h>
#include <regdesc/features/descriptor_lines.h>
#include <regdesc/features/region_file.h>
#include <regdesc/image/image_content.h>
#include <regdesc/support/ordered_groups.h>
#include <regdesc/support/parallel_tasks.h>
#include <regdesc/tool/detect_command.h>
#include <regdesc/tool/image_input.h>
#include <regdesc/tool/output_files.h>

namespace regdesc {

namespace {

constexpr std::size_t progress_interval = 100;
constexpr std::size_t rows_per_chunk = 512;  // output lines formatted at a time
constexpr std::size_t listed_warnings = 20;  // region warnings printed one by one

double processSeconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + 1e-9 * static_cast<double>(time.tv_nsec);
}

// One warning line per region that could not be described, the first listed_warnings of
// them, then how many more there were.
void reportRegionWarnings(const std::vector<RegionWarning>& warnings,
                          const std::vector<RegionEllipse>& regions, const std::string& file,
                          RunContext& context) {
  const std::size_t listed = std::min(warnings.size(), listed_warnings);
  for (std::size_t k = 0; k < listed; ++k) {
    const RegionWarning& warning = warnings[k];
    const RegionEllipse& region = regions[warning.region];
    std::string position;
    appendValues(position, &region.x, 1);
    appendValues(position, &region.y, 1);
    context.warning(file + ": region " + std::to_string(warning.region + 1) + " (x, y =" + position +
                    "): " + warning.reason + "; its descriptor is zeros");
  }
  if (warnings.size() > listed) {
    context.warning(file + ": " + std::to_string(warnings.size() - listed) +
                    " more regions could not be described (" + std::to_string(warnings.size()) +
                    " in all)");
  }
}

// The region file's problems (malformed or non-finite records, a file read short), the
// first listed_warnings of them, then how many more there were.
void reportReadWarnings(const std::vector<std::string>& warnings, const std::string& file,
                        RunContext& context) {
  const std::size_t listed = std::min(warnings.size(), listed_warnings);
  for (std::size_t k = 0; k < listed; ++k) context.warning(warnings[k]);
  if (warnings.size() > listed)
    context.warning(file + ": " + std::to_string(warnings.size() - listed) + " more problems (" +
                    std::to_string(warnings.size()) + " in all)");
}

// Formats rows first .. last - 1 of the descriptor file into text.
void formatRows(const DescribedRegions& described, const std::vector<RegionEllipse>& regions,
                bool circles, std::size_t first, std::size_t last, std::string& text) {
  const int length = described.length;
  for (std::size_t k = first; k < last; ++k) {
    const RegionEllipse& region = regions[described.region[k]];
    if (circles) {
      // The classic road writes each region as the circle of its scale, "x y a 0 a ",
      // so that its values follow two spaces.
      appendRegionFields(text, region.x, region.y, region.s);
    } else {
      appendShapeFields(text, region.x, region.y, region.s, region.m11, region.m12, region.m21,
                        region.m22);
    }
    if (described.quantised) {
      appendQuantisedValues(text, &described.bytes[k * static_cast<std::size_t>(length)], length);
    } else {
      appendValues(text, &described.values[k * static_cast<std::size_t>(length)], length);
    }
    text += '\n';
  }
}

// The descriptor file's content, its lines formatted in chunks on the threads and
// written in order.
ContentWriter descriptorText(const DescribedRegions& described,
                             const std::vector<RegionEllipse>& regions, bool circles, int threads) {
  return [&described, &regions, circles, threads](const ByteSink& write) {
    const std::string header =
        std::to_string(described.length) + "\n" + std::to_string(described.rows()) + "\n";
    bool written = write(header.data(), header.size());
    std::vector<std::string> chunks(groupCount(described.rows(), rows_per_chunk));
    runGroupsInOrder(
        threads, described.rows(), rows_per_chunk,
        [&](std::size_t chunk, std::size_t first, std::size_t last) {
          formatRows(described, regions, circles, first, last, chunks[chunk]);
        },
        [&](std::size_t chunk, std::size_t, std::size_t) {
          written = written && write(chunks[chunk].data(), chunks[chunk].size());
          std::string().swap(chunks[chunk]);
        });
    return written;
  };
}

ContentWriter angleText(const DescribedRegions& described, const std::vector<RegionEllipse>& regions) {
  return [&described, &regions](const ByteSink& write) {
    std::string text;
    bool written = true;
    for (std::size_t k = 0; k < described.rows() && written; ++k) {
      appendAngleLine(text, described.angle[k], regions[described.region[k]].s);
      if (text.size() >= (1u << 16)) {
        written = write(text.data(), text.size());
        text.clear();
      }
    }
    return written && write(text.data(), text.size());
  };
}

// The angle file's name: --angles, else OUTPUT.angle beside a file OUTPUT; none when
// OUTPUT is standard output, a device or a FIFO and --angles was not given.
std::string angleFileName(const CommandLine& line) {
  if (!line.angles.empty()) return line.angles;
  OutputKind kind;
  std::string target, reason;
  if (!resolveOutput(line.output, kind, target, reason) || kind != OutputKind::replaced) return "";
  return line.output + ".angle";
}

}  // namespace

int runDescribeCommand(const CommandLine& line, RunContext& context, StageTimings* timings,
                       DescribeOutcome* outcome) {
  const double started = timings != nullptr ? processSeconds() : 0;
  const DescriptorInfo* descriptor =
      line.descriptor.empty() ? &classicDescriptor() : findDescriptor(line.descriptor);
  if (descriptor == nullptr) return context.error("unknown descriptor " + line.descriptor);
  // Descriptors on standard output keep it for themselves: no console text there.
  const bool toStandardOutput = line.output == standard_output_name;
  std::ostream& console = toStandardOutput ? nullConsole() : context.console();
  std::ostream& progress = toStandardOutput ? nullConsole() : context.progress();

  std::string error;
  // Outputs that could not be written are found before the work, not after it.
  if (!checkOutputPaths({line.output, angleFileName(line), line.mserFile}, error))
    return context.error(error);
  console << line.regions << "\n";
  std::vector<RegionEllipse> regions;
  std::unique_ptr<ImageContent> picture;
  std::vector<MserRegion> mser;  // the one-step form's MSER regions, for --mser-file
  float mserRadius = 0;
  if (line.detector.empty()) {
    std::vector<std::string> readWarnings;
    if (!readRegionFile(line.regions.c_str(), regions, console, readWarnings, error))
      return context.error(error);
    reportReadWarnings(readWarnings, line.regions, context);
  } else {
    // The one-step form: the regions are detected on the image itself.
    picture = readImage(line.image, context.maxPixels, error);
    if (picture == nullptr) return context.error(error);
    FeatureList detected;
    const DetectionUse use = descriptor->road == DescriptorRoad::classic
                                 ? DetectionUse::classicRoad
                                 : DetectionUse::pipelineRoad;
    const bool found = detectForCommand(*picture, line, use, resolveThreads(context.threads),
                                        detected, error, &mser);
    mserRadius = detectorRadiusOf(line, use);
    for (const FeatureDescriptor* record : detected) regions.push_back(recordRegion(*record));
    deleteDescriptors(detected);
    if (!found) return context.error(error + ": " + line.image);
  }
  console << regions.size() << "\n";
  if (outcome != nullptr) outcome->regions = regions.size();

  if (picture == nullptr) picture = readImage(line.image, context.maxPixels, error);
  if (picture == nullptr) return context.error(error);
  if (timings != nullptr) timings->load += processSeconds() - started;

  DescribeOptions options;
  options.descriptor = descriptor;
  options.angleMode = line.angleMode;
  options.root = line.root;
  options.factor = line.factor;
  options.maxScale = line.maxScale;
  options.threads = context.threads;
  options.timings = timings;
  const bool pipeline = descriptor->road == DescriptorRoad::pipeline;
  const std::size_t count = regions.size();
  RegionsDone done = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      if (i % progress_interval != 0) continue;
      if (pipeline) {
        progress << "\rdescriptor " << i << " of " << count << "    " << std::flush;
      } else {
        progress << "\r desc " << i << "    " << std::flush;
      }
    }
  };
  DescribedRegions described;
  if (!describeRegions(*picture, regions, options, described, done, console, error))
    return context.error(error + ": " + line.image);
  picture.reset();  // its memory is not needed for writing
  if (pipeline) {
    // The counter reaches the last region, then the rows written are named.
    progress << "\rdescriptor " << count << " of " << count << "    \n" << std::flush;
    console << described.rows() << " descriptors" << std::endl;
  } else {
    console << "DONE " << std::endl;
  }
  reportRegionWarnings(described.warnings, regions, line.regions, context);
  if (outcome != nullptr) outcome->descriptors = described.rows();

  const double writingStarted = timings != nullptr ? processSeconds() : 0;
  const int threads = resolveThreads(context.threads);
  OutputFiles files;
  files.add(line.output,
            descriptorText(described, regions, descriptor->road == DescriptorRoad::classic, threads));
  const std::string angles = angleFileName(line);
  if (!angles.empty()) files.add(angles, angleText(described, regions));
  if (!line.mserFile.empty()) files.add(line.mserFile, mserFileText(mser, mserRadius));
  std::string failed;
  const bool saved = files.publish(std::cout, failed);
  if (timings != nullptr) timings->writing += processSeconds() - writingStarted;
  if (!saved) return context.error("cannot write " + failed);
  if (outcome != nullptr) {
    outcome->files.push_back(line.output);
    if (!angles.empty()) outcome->files.push_back(angles);
    if (!line.mserFile.empty()) outcome->files.push_back(line.mserFile);
  }
  return 0;
}

}  // namespace regdesc
