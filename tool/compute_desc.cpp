// The descriptor tool: reads the regions and the image, computes the whole-image
// gradients once, then for every region its dominant orientations and one SIFT
// descriptor per angle the angle mode asks for, and writes the output and angle files.
#include "tool/compute_desc.h"

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "descriptors/orientation.h"
#include "descriptors/sift.h"
#include "features/feature_text_file.h"
#include "filters/gradient.h"
#include "image/image_content.h"
#include "tool/descriptor_files.h"
#include "tool/output_writer.h"
#include "tool/region_sift.h"

namespace regdesc {

namespace {

constexpr int exit_failure = 1;
constexpr unsigned progress_interval = 100;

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

// Adds the processor time since the last lap to a stage, when timings are wanted.
// Processor time rather than wall time: it hardly changes with other load on the
// machine.
class StageClock {
 public:
  explicit StageClock(ToolTimings* timings) : timings_(timings), last_(now()) {}
  void lap(double ToolTimings::*stage) {
    if (timings_ == nullptr) return;
    const double current = now();
    timings_->*stage += current - last_;
    last_ = current;
  }
  bool enabled() const { return timings_ != nullptr; }

 private:
  static double now() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + 1e-9 * static_cast<double>(time.tv_nsec);
  }
  ToolTimings* timings_;
  double last_;
};

void printSavingError(const char* output) {
  std::cout << "Saving error: " << output << std::endl;
}

// Writes both files; false when either cannot be written completely.
bool writeFiles(const char* output, const FeatureList& regions, const RunOutput& run) {
  return writeDescriptorFiles(
      output, sift_length, run.entries.size(),
      [&](std::size_t k, std::string& text, std::string& angles) {
        const FeatureDescriptor& record = *regions[run.entries[k].region];
        appendRegionFields(text, record.getX(), record.getY(), record.getScale());
        appendQuantisedValues(text, &run.values[k * sift_length], sift_length);
        text += '\n';
        appendAngleLine(angles, run.entries[k].angle, record.getScale());
      });
}

}  // namespace

int parseAngleMode(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  // Narrowed to int as a two's complement conversion keeps the low 32 bits.
  return static_cast<int>(static_cast<unsigned long>(value) & 0xFFFFFFFFul);
}

int runDescriptorTool(const char* regions, const char* image, const char* output, int angleMode,
                      ToolTimings* timings) {
  StageClock clock(timings);
  std::cout << regions << "\n";
  {
    std::ifstream probe(regions);
    if (!probe) {
      std::cout.flush();
      std::cerr << "error: cannot open region file " << regions << std::endl;
      return exit_failure;
    }
  }
  FeatureList records;
  loadFeatures(regions, records, 1);
  std::cout << records.size() << "\n";

  ImageContent picture(image);
  if (picture.bufferType == BUF_NONE || picture.size == 0) {
    std::cout.flush();
    std::cerr << "error: cannot read image " << image << std::endl;
    deleteDescriptors(records);
    return exit_failure;
  }
  picture.toGRAY();
  picture.char2float();

  ImageContent magnitude, orientation;
  magnitude.initFloat(picture.height, picture.width);
  orientation.initFloat(picture.height, picture.width);
  magnitude.set(0.0f);
  orientation.set(0.0f);
  clock.lap(&ToolTimings::load);
  gradAngle(&picture, &magnitude, &orientation);
  clock.lap(&ToolTimings::gradients);

  RunOutput run;
  run.entries.reserve(records.size());
  run.values.reserve(records.size() * sift_length);
  std::vector<float> angles;
  float descriptor[sift_length];
  for (unsigned i = 0; i < records.size(); ++i) {
    if (i % progress_interval == 0) std::cout << "\r desc " << i << "    " << std::flush;
    const RegionGeometry region = regionGeometry(*records[i]);
    angles.clear();
    computeHistAngle(region.x, region.y, region.radius, &magnitude, &orientation, angles);
    if (angles.empty()) angles.push_back(0.0f);
    clock.lap(&ToolTimings::orientation);
    if (angleMode == 0 || angleMode == 1) {
      // Mode 0 describes the region upright, mode 1 at its first angle; both record
      // the first angle.
      describe(descriptor, magnitude, orientation, region, angleMode == 0 ? 0.0f : angles[0]);
      run.add(i, angles[0], descriptor);
    } else {
      for (const float angle : angles) {
        describe(descriptor, magnitude, orientation, region, angle);
        run.add(i, angle, descriptor);
      }
    }
    if (clock.enabled()) {
      const unsigned long long side = region.side;
      timings->patchSamples += side * side * (angleMode == 0 || angleMode == 1 ? 1 : angles.size());
      clock.lap(&ToolTimings::sampling);
    }
  }
  std::cout << "DONE " << std::endl;

  const bool saved = writeFiles(output, records, run);
  deleteDescriptors(records);
  clock.lap(&ToolTimings::writing);
  if (!saved) {
    printSavingError(output);
    return exit_failure;
  }
  return 0;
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
