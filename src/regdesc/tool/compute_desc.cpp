// The descriptor tool: reads the regions and the image, computes the whole-image
// gradients once, then for every region its dominant orientations and one SIFT
// descriptor per angle the angle mode asks for, and writes the output and angle files.
#include <regdesc/tool/compute_desc.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/image/image_content.h>
#include <regdesc/support/in_order_completion.h>
#include <regdesc/support/parallel_tasks.h>
#include <regdesc/tool/descriptor_files.h>
#include <regdesc/tool/output_writer.h>
#include <regdesc/tool/region_input.h>
#include <regdesc/tool/region_sift.h>

namespace regdesc {

namespace {

constexpr int exit_failure = 1;
constexpr unsigned progress_interval = 100;
constexpr unsigned regions_per_group = 128;  // regions a thread takes at a time

// One output line: the region it describes and the angle recorded for it; the
// quantised values live in a shared byte array, sift_length per descriptor.
struct OutputEntry {
  unsigned region;
  float angle;
};

// Descriptors of one run, held compactly: values are integers 0..255 after
// quantisation, so a byte each.
struct RunOutput {
  std::vector<OutputEntry> entries;
  std::vector<unsigned char> values;

  void reserve(unsigned regions) {
    entries.reserve(regions);
    values.reserve(static_cast<std::size_t>(regions) * sift_length);
  }
  void add(unsigned region, float angle, const float* descriptor) {
    entries.push_back({region, angle});
    for (int i = 0; i < sift_length; ++i) values.push_back(static_cast<unsigned char>(descriptor[i]));
  }
};

// The SIFT of region at angle, normalised and quantised, into descriptor.
void describe(float* descriptor, const ImageContent& magnitude, const ImageContent& orientation,
              const RegionGeometry& region, float angle) {
  std::fill_n(descriptor, sift_length, 0.0f);
  sampleRegionSift(descriptor, magnitude, orientation, region, angle);
  normalizeFeature(descriptor, sift_length);
}

// Adds the processor time since the last lap to a stage, when timings are wanted: of
// the calling thread (CLOCK_THREAD_CPUTIME_ID), or of the whole process for stages
// whose work the threads share (CLOCK_PROCESS_CPUTIME_ID). Processor time rather than
// wall time: it hardly changes with other load on the machine, and the threads'
// figures add up.
class StageClock {
 public:
  explicit StageClock(ToolTimings* timings, clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
      : timings_(timings), clock_(clock), last_(now()) {}
  void lap(double ToolTimings::*stage) {
    if (timings_ == nullptr) return;
    const double current = now();
    timings_->*stage += current - last_;
    last_ = current;
  }
  // Starts the next lap here without counting the time since the last one.
  void skip() { last_ = now(); }
  bool enabled() const { return timings_ != nullptr; }

 private:
  double now() const {
    timespec time{};
    clock_gettime(clock_, &time);
    return static_cast<double>(time.tv_sec) + 1e-9 * static_cast<double>(time.tv_nsec);
  }
  ToolTimings* timings_;
  clockid_t clock_;
  double last_;
};

void addTimings(ToolTimings& total, const ToolTimings& part) {
  total.load += part.load;
  total.gradients += part.gradients;
  total.orientation += part.orientation;
  total.sampling += part.sampling;
  total.writing += part.writing;
  total.patchSamples += part.patchSamples;
}

// What every region of a run needs: the gradient images and the angle mode.
struct RegionJob {
  const std::vector<RegionCircle>& regions;
  ImageContent& magnitude;  // read only
  ImageContent& orientation;  // read only
  ImageContent* positions;  // histogram positions of orientation, or null; read only
  int angleMode;
};

RegionGeometry circleGeometry(const RegionCircle& region) {
  return regionGeometry(region.x, region.y, region.s);
}

// Whether the orientation windows of the regions, (2r + 1)^2 samples each, add up to
// more than limit samples.
bool orientationWindowsExceed(const std::vector<RegionCircle>& regions, unsigned long long limit) {
  unsigned long long samples = 0;
  for (const RegionCircle& region : regions) {
    const unsigned long long side = 2ull * static_cast<unsigned>(circleGeometry(region).radius) + 1;
    samples += side * side;  // side below 2^32: no overflow before the test
    if (samples > limit) return true;
  }
  return false;
}

// Describes regions first .. last - 1 into run, in region order.
void describeRegions(const RegionJob& job, unsigned first, unsigned last, RunOutput& run,
                     ToolTimings* timings) {
  StageClock clock(timings);
  static thread_local std::vector<float> angles;
  float descriptor[sift_length];
  ImageContent& magnitude = job.magnitude;
  ImageContent& orientation = job.orientation;
  for (unsigned i = first; i < last; ++i) {
    const RegionGeometry region = circleGeometry(job.regions[i]);
    angles.clear();
    if (job.positions != nullptr) {
      computeHistAngleAtPositions(region.x, region.y, region.radius, &magnitude, job.positions, angles);
    } else {
      computeHistAngle(region.x, region.y, region.radius, &magnitude, &orientation, angles);
    }
    if (angles.empty()) angles.push_back(0.0f);
    clock.lap(&ToolTimings::orientation);
    const bool oneDescriptor = job.angleMode == 0 || job.angleMode == 1;
    if (oneDescriptor) {
      // Mode 0 describes the region upright, mode 1 at its first angle; both record
      // the first angle.
      describe(descriptor, magnitude, orientation, region, job.angleMode == 0 ? 0.0f : angles[0]);
      run.add(i, angles[0], descriptor);
    } else {
      for (const float angle : angles) {
        describe(descriptor, magnitude, orientation, region, angle);
        run.add(i, angle, descriptor);
      }
    }
    if (clock.enabled()) {
      const unsigned long long side = region.side;
      timings->patchSamples += side * side * (oneDescriptor ? 1 : angles.size());
      clock.lap(&ToolTimings::sampling);
    }
  }
}

// Writes both files from the groups' descriptors, in order, each group's lines
// formatted on one of threads threads; false when either file cannot be written
// completely.
bool writeFiles(const char* output, const std::vector<RegionCircle>& regions,
                const std::vector<RunOutput>& groups, int threads) {
  std::size_t count = 0;
  for (const RunOutput& run : groups) count += run.entries.size();
  return writeDescriptorChunks(
      output, sift_length, count, groups.size(), threads,
      [&](std::size_t group, std::string& text, std::string& angles) {
        const RunOutput& run = groups[group];
        for (std::size_t k = 0; k < run.entries.size(); ++k) {
          const RegionCircle& region = regions[run.entries[k].region];
          appendRegionFields(text, region.x, region.y, region.s);
          appendQuantisedValues(text, &run.values[k * sift_length], sift_length);
          text += '\n';
          appendAngleLine(angles, run.entries[k].angle, region.s);
        }
      });
}

// Rows of the whole-image planes that one task fills.
constexpr unsigned rows_per_band = 32;

// Runs fill(first, last) over bands of rows of an image of height rows, on threads threads.
template <class Fill>
void fillInBands(int threads, unsigned height, const Fill& fill) {
  const std::size_t bands = (height + rows_per_band - 1) / rows_per_band;
  runParallelTasks(threads, bands, [&](std::size_t band) {
    const unsigned first = static_cast<unsigned>(band) * rows_per_band;
    fill(first, std::min(first + rows_per_band, height));
  });
}

}  // namespace

int parseAngleMode(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  // Narrowed to int as a two's complement conversion keeps the low 32 bits.
  return static_cast<int>(static_cast<unsigned long>(value) & 0xFFFFFFFFul);
}

int runDescriptorTool(const char* regions, const char* image, const char* output, int angleMode,
                      const ToolSettings& settings) {
  std::ostream& out = settings.out != nullptr ? *settings.out : std::cout;
  std::ostream& err = settings.err != nullptr ? *settings.err : std::cerr;
  // The stages outside the describing share their work among the threads or run alone.
  StageClock clock(settings.timings, CLOCK_PROCESS_CPUTIME_ID);
  const int threads = resolveThreads(settings.threads);
  // Only the centre and scale of each region are kept: a record per region would cost
  // more than reading the file.
  std::vector<RegionCircle> regionList;
  if (!readRegionCircles(regions, regionList, out, err)) return exit_failure;

  ImageContent picture(image, settings.maxPixels);
  if (picture.bufferType == BUF_NONE || picture.size == 0) {
    out.flush();
    err << "error: cannot read image " << image << std::endl;
    return exit_failure;
  }
  picture.toGRAY();
  picture.char2float();

  // Every sample of both planes is written by gradAngleRows, a band of rows per task.
  ImageContent magnitude, orientation;
  magnitude.initFloat(picture.height, picture.width);
  orientation.initFloat(picture.height, picture.width);
  clock.lap(&ToolTimings::load);
  fillInBands(threads, picture.height, [&](unsigned first, unsigned last) {
    gradAngleRows(&picture, &magnitude, &orientation, first, last);
  });
  // When the orientation windows cover the image more than once, the histogram position
  // of every orientation sample is computed once, not at every vote (same angles). The
  // grey values are not needed any more: their plane takes the positions.
  ImageContent* positions = nullptr;
  if (orientationWindowsExceed(regionList, picture.size)) {
    positions = &picture;
    fillInBands(threads, picture.height, [&](unsigned first, unsigned last) {
      orientationPositionRows(orientation, picture, first, last);
    });
  }
  clock.lap(&ToolTimings::gradients);

  // Regions go to the threads in groups; each group keeps its descriptors apart, and the
  // files are written from the groups in order.
  const unsigned regionCount = static_cast<unsigned>(regionList.size());
  const std::size_t groupCount = (regionCount + regions_per_group - 1) / regions_per_group;
  std::vector<RunOutput> groups(groupCount);
  std::vector<ToolTimings> groupTimings(settings.timings != nullptr ? groupCount : 0);
  // The progress counter of regions in input order, whichever thread finishes a group
  // first: the text is the same for every thread count.
  InOrderCompletion progress(groupCount, [&](std::size_t group) {
    const unsigned first = static_cast<unsigned>(group) * regions_per_group;
    const unsigned last = std::min(first + regions_per_group, regionCount);
    for (unsigned i = first; i < last; ++i) {
      if (i % progress_interval == 0) out << "\r desc " << i << "    " << std::flush;
    }
  });
  const RegionJob job{regionList, magnitude, orientation, positions, angleMode};
  runParallelTasks(threads, groupCount, [&](std::size_t group) {
    const unsigned first = static_cast<unsigned>(group) * regions_per_group;
    const unsigned last = std::min(first + regions_per_group, regionCount);
    // Filled on this thread's stack and moved into place when done: neighbouring groups'
    // records share cache lines, and threads writing them region by region would slow
    // each other down.
    RunOutput run;
    ToolTimings timings;
    run.reserve(last - first);
    describeRegions(job, first, last, run, settings.timings != nullptr ? &timings : nullptr);
    groups[group] = std::move(run);
    if (settings.timings != nullptr) groupTimings[group] = timings;
    progress.done(group);
  });
  for (const ToolTimings& part : groupTimings) addTimings(*settings.timings, part);
  clock.skip();  // the groups' own clocks counted the work, on whichever thread it ran
  out << "DONE " << std::endl;

  const bool saved = writeFiles(output, regionList, groups, threads);
  clock.lap(&ToolTimings::writing);
  if (!saved) {
    out << "Saving error: " << output << std::endl;
    return exit_failure;
  }
  return 0;
}

int runDescriptorTool(const char* regions, const char* image, const char* output, int angleMode,
                      ToolTimings* timings) {
  ToolSettings settings;
  settings.timings = timings;
  return runDescriptorTool(regions, image, output, angleMode, settings);
}

void compute_desc(const char* regions, const char* image, char* output, int angleMode) {
  const int status = runDescriptorTool(regions, image, output, angleMode);
  std::cout.flush();
  std::exit(status);
}

void save(std::ostream& output, FeatureDescriptor* record) {
  std::string line;
  appendRegionFields(line, record->getX(), record->getY(), record->getScale());
  appendValues(line, record->vec, record->vec != nullptr ? record->getSize() : 0);
  line += '\n';
  output << line;
}

}  // namespace regdesc
