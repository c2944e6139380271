// The colour road: reads the regions and the image, keeps the image in colour and
// computes for every region (in file order) the colour descriptor named on the command
// line, then writes the output file (x y a b c and the values, the region's own ellipse)
// and the angle file (angle and scale per line).
//   color-sift  108 values; angle mode 0 upright, 1 at the first dominant orientation of
//               the grey gradients, any other mode once per dominant orientation
//   color-hist  125 values per region, upright
//   clbp        128 values per region that the colour LBP features keep, upright
#include <regdesc/tool/color_command.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <utility>
#include <vector>

#include <regdesc/descriptors/color_histogram.h>
#include <regdesc/descriptors/color_lbp.h>
#include <regdesc/descriptors/color_sift.h>
#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/image/image_content.h>
#include <regdesc/support/in_order_completion.h>
#include <regdesc/support/parallel_tasks.h>
#include <regdesc/support/params.h>
#include <regdesc/tool/descriptor_files.h>
#include <regdesc/tool/output_writer.h>
#include <regdesc/tool/region_input.h>
#include <regdesc/tool/region_sift.h>

namespace regdesc {

namespace {

constexpr int exit_failure = 1;
constexpr unsigned progress_interval = 100;

// The descriptors of one run, in output order: records owned here, with the angle that
// the angle file gives each.
struct ColorRun {
  int length = 0;
  FeatureList records;
  std::vector<float> angles;

  ~ColorRun() { deleteDescriptors(records); }
  void add(FeatureDescriptor* record, float angle) {
    records.push_back(record);
    angles.push_back(angle);
  }
};

bool writeColorFiles(const std::string& output, const ColorRun& run) {
  return writeDescriptorFiles(
      output.c_str(), run.length, run.records.size(),
      [&](std::size_t k, std::string& text, std::string& angles) {
        appendCommonLine(text, *run.records[k]);
        appendAngleLine(angles, run.angles[k], run.records[k]->getScale());
      });
}

void printProgress(std::ostream& out, unsigned i) {
  if (i % progress_interval == 0) out << "\r desc " << i << "    " << std::flush;
}

// The classic road's grey image of a colour image: (R + G + B) / 3 truncated, as float.
void makeGrey(const ImageContent& colour, ImageContent& grey) {
  grey.init3UChar(colour.height, colour.width);
  std::copy_n(colour.ucharRed[0], colour.size, grey.ucharRed[0]);
  std::copy_n(colour.ucharGreen[0], colour.size, grey.ucharGreen[0]);
  std::copy_n(colour.ucharBlue[0], colour.size, grey.ucharBlue[0]);
  grey.toGRAY();
  grey.char2float();
}

FeatureDescriptor* copyOf(FeatureDescriptor* region) {
  FeatureDescriptor* record = new FeatureDescriptor();
  record->copy(region);
  return record;
}

// The records one region gives, with the angle each is recorded at.
using RegionRecords = std::vector<std::pair<FeatureDescriptor*, float>>;

// Regions a thread takes at a time.
constexpr unsigned regions_per_group = 64;

// describeOne for every region, the regions shared among threads in groups; the records
// join the run in region order and the progress text is the one thread's, for every
// thread count. describeOne must be safe to call from several threads at once.
void describeRegions(unsigned regions, int threads, ColorRun& run, std::ostream& out,
                     const std::function<void(unsigned i, RegionRecords& made)>& describeOne) {
  const std::size_t groups = (regions + regions_per_group - 1) / regions_per_group;
  std::vector<RegionRecords> made(groups);
  InOrderCompletion completion(groups, [&](std::size_t g) {
    const unsigned last = std::min<unsigned>(static_cast<unsigned>(g + 1) * regions_per_group, regions);
    for (unsigned i = static_cast<unsigned>(g) * regions_per_group; i < last; ++i) printProgress(out, i);
  });
  runParallelTasks(threads, groups, [&](std::size_t g) {
    const unsigned last = std::min<unsigned>(static_cast<unsigned>(g + 1) * regions_per_group, regions);
    for (unsigned i = static_cast<unsigned>(g) * regions_per_group; i < last; ++i) describeOne(i, made[g]);
    completion.done(g);
  });
  for (const RegionRecords& group : made)
    for (const auto& [record, angle] : group) run.add(record, angle);
}

void describeColorSift(ImageContent& colour, const FeatureList& regions, int angleMode, int threads,
                       ColorRun& run, std::ostream& out) {
  ImageContent grey;
  makeGrey(colour, grey);
  ImageContent magnitude, orientation;
  magnitude.initFloat(grey.height, grey.width);
  orientation.initFloat(grey.height, grey.width);
  magnitude.set(0.0f);
  orientation.set(0.0f);
  gradAngle(&grey, &magnitude, &orientation);
  run.length = color_sift_length;
  describeRegions(static_cast<unsigned>(regions.size()), threads, run, out,
                  [&](unsigned i, RegionRecords& made) {
    const RegionGeometry region = regionGeometry(*regions[i]);
    std::vector<float> angles;
    computeHistAngle(region.x, region.y, region.radius, &magnitude, &orientation, angles);
    if (angles.empty()) angles.push_back(0.0f);
    if (angleMode == 0 || angleMode == 1) {
      // Mode 0 describes the region upright, mode 1 at its first angle; both record the
      // first angle, as the classic road does.
      FeatureDescriptor* record = copyOf(regions[i]);
      record->setAngle(angleMode == 0 ? 0.0f : angles[0]);
      computeColorSift(&colour, record);
      made.emplace_back(record, angles[0]);
    } else {
      for (const float angle : angles) {
        FeatureDescriptor* record = copyOf(regions[i]);
        record->setAngle(angle);
        computeColorSift(&colour, record);
        made.emplace_back(record, angle);
      }
    }
  });
}

void describeColorHistograms(ImageContent& colour, const FeatureList& regions, int threads,
                             ColorRun& run, std::ostream& out) {
  run.length = color_hist_length;
  describeRegions(static_cast<unsigned>(regions.size()), threads, run, out,
                  [&](unsigned i, RegionRecords& made) {
    FeatureDescriptor* record = copyOf(regions[i]);
    record->allocVec(color_hist_length);
    computeColorDesc(&colour, record);
    made.emplace_back(record, 0.0f);
  });
}

void describeColorLbp(ImageContent& colour, FeatureList& regions, float maxScale, ColorRun& run,
                      std::ostream& out) {
  ImageContent grey;
  makeGrey(colour, grey);
  Params params;
  params.put("feature_type.int", static_cast<double>(DCLBP));
  params.put("max_clbp_scale.float",
             maxScale >= 0.0f ? static_cast<double>(maxScale) : std::numeric_limits<double>::infinity());
  const std::size_t first = regions.size();
  extractColorLBP(&colour, &grey, regions, &params, ClbpCounting::automatic, out);
  run.length = clbp_length;
  for (std::size_t k = first; k < regions.size(); ++k) run.add(regions[k], 0.0f);
  regions.resize(first);  // the new records now belong to the run
}

}  // namespace

bool isColorDescriptor(const std::string& name) {
  return name == "color-sift" || name == "color-hist" || name == "clbp";
}

int runColorCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const char* regionsName = line.regions.c_str();
  FeatureList regions;
  if (!readRegionFile(regionsName, regions, out, err)) return exit_failure;

  ImageContent colour(line.image.c_str(), static_cast<std::uint64_t>(line.maxPixels));
  colour.toCOLOR();  // a grey image becomes three equal planes
  if (colour.bufferType != BUF_3UCHAR || colour.size == 0) {
    out.flush();
    err << "error: cannot read image " << line.image << std::endl;
    deleteDescriptors(regions);
    return exit_failure;
  }

  ColorRun run;
  if (line.descriptor == "color-sift") {
    describeColorSift(colour, regions, line.angleMode, resolveThreads(line.threads), run, out);
  } else if (line.descriptor == "color-hist") {
    describeColorHistograms(colour, regions, resolveThreads(line.threads), run, out);
  } else {
    describeColorLbp(colour, regions, line.maxScale, run, out);
  }
  deleteDescriptors(regions);
  out << "DONE " << std::endl;

  if (!writeColorFiles(line.output, run)) {
    out << "Saving error: " << line.output << std::endl;
    return exit_failure;
  }
  return 0;
}

}  // namespace regdesc
