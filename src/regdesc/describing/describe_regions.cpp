// The describing loop and its three roads. Every road cuts the regions into groups that
// the threads share (runGroupsInOrder); a group fills rows of its own, and the groups'
// rows are joined in region order.
#include <regdesc/describing/describe_regions.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <regdesc/describing/region_sift.h>
#include <regdesc/descriptors/color_histogram.h>
#include <regdesc/descriptors/color_lbp.h>
#include <regdesc/descriptors/color_sift.h>
#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/root_sift.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/support/ordered_groups.h>
#include <regdesc/support/parallel_tasks.h>
#include <regdesc/support/params.h>

namespace regdesc {

namespace {

// The rows one group of regions gave, kept until they join the result in order.
struct GroupRows {
  std::vector<std::uint32_t> region;
  std::vector<float> angle;
  std::vector<unsigned char> bytes;
  std::vector<float> values;
  std::vector<RegionWarning> warnings;
};

// Appends the groups' rows to described, in group order, releasing each group's memory
// as it goes.
void joinGroups(std::vector<GroupRows>& groups, DescribedRegions& described) {
  std::size_t rows = 0;
  for (const GroupRows& group : groups) rows += group.region.size();
  described.region.reserve(rows);
  described.angle.reserve(rows);
  if (described.quantised) {
    described.bytes.reserve(rows * static_cast<std::size_t>(described.length));
  } else {
    described.values.reserve(rows * static_cast<std::size_t>(described.length));
  }
  for (GroupRows& group : groups) {
    described.region.insert(described.region.end(), group.region.begin(), group.region.end());
    described.angle.insert(described.angle.end(), group.angle.begin(), group.angle.end());
    described.bytes.insert(described.bytes.end(), group.bytes.begin(), group.bytes.end());
    described.values.insert(described.values.end(), group.values.begin(), group.values.end());
    for (RegionWarning& warning : group.warnings) described.warnings.push_back(std::move(warning));
    group = GroupRows();
  }
}

// Appends a row of float values, each non-finite one written as 0; true when there was one.
bool addFloatRow(GroupRows& rows, std::size_t region, float angle, const float* values, int length) {
  rows.region.push_back(static_cast<std::uint32_t>(region));
  rows.angle.push_back(angle);
  bool cleared = false;
  for (int i = 0; i < length; ++i) {
    const float v = values != nullptr ? values[i] : 0.0f;
    cleared = cleared || !std::isfinite(v);
    rows.values.push_back(std::isfinite(v) ? v : 0.0f);
  }
  return cleared;
}

// Appends a row of whole values 0..255 (a quantised descriptor; null: zeros). Values
// outside the range are clamped to it; a NaN is written as 0.
void addByteRow(GroupRows& rows, std::size_t region, float angle, const float* values, int length) {
  rows.region.push_back(static_cast<std::uint32_t>(region));
  rows.angle.push_back(angle);
  const std::size_t at = rows.bytes.size();
  rows.bytes.resize(at + static_cast<std::size_t>(length));  // zeros
  if (values == nullptr) return;
  unsigned char* out = rows.bytes.data() + at;
  for (int i = 0; i < length; ++i) {
    const float v = values[i];
    out[i] = v >= 0.0f ? (v <= 255.0f ? static_cast<unsigned char>(v) : 255) : 0;
  }
}

// A record with a region's centre, scale and shape, as loadFeatures would have made it.
void fillRecord(FeatureDescriptor& record, const RegionEllipse& region) {
  record.par[SLOT_X] = region.x;
  record.par[SLOT_Y] = region.y;
  record.par[SLOT_S] = region.s;
  record.setMi(region.m11, region.m12, region.m21, region.m22);
}

// Adds the processor time since the last lap to a stage, when timings are wanted: of
// the calling thread (CLOCK_THREAD_CPUTIME_ID), or of the whole process for stages
// whose work the threads share (CLOCK_PROCESS_CPUTIME_ID).
class StageClock {
 public:
  explicit StageClock(StageTimings* timings, clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
      : timings_(timings), clock_(clock), last_(now()) {}
  void lap(double StageTimings::*stage) {
    if (timings_ == nullptr) return;
    const double current = now();
    timings_->*stage += current - last_;
    last_ = current;
  }
  bool enabled() const { return timings_ != nullptr; }

 private:
  double now() const {
    timespec time{};
    clock_gettime(clock_, &time);
    return static_cast<double>(time.tv_sec) + 1e-9 * static_cast<double>(time.tv_nsec);
  }
  StageTimings* timings_;
  clockid_t clock_;
  double last_;
};

// ---- The classic road ----------------------------------------------------------------

constexpr std::size_t classic_regions_per_group = 128;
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

// Whether the orientation windows of the regions, (2r + 1)^2 samples each, add up to
// more than limit samples.
bool orientationWindowsExceed(const std::vector<RegionEllipse>& regions, unsigned long long limit) {
  unsigned long long samples = 0;
  for (const RegionEllipse& region : regions) {
    const RegionGeometry geometry = regionGeometry(region.x, region.y, region.s);
    const unsigned long long side = 2ull * static_cast<unsigned>(geometry.radius) + 1;
    samples += side * side;  // side below 2^32: no overflow before the test
    if (samples > limit) return true;
  }
  return false;
}

// True when none of the region's patch samples lies in an image of the given size: its
// descriptor would be zeros.
bool classicWindowEmpty(const RegionGeometry& region, unsigned width, unsigned height) {
  if (region.side <= 0) return true;
  const long long R = region.side / 2, last = region.side - 1 - R;
  return region.x + last < 0 || region.x - R > static_cast<long long>(width) - 1 ||
         region.y + last < 0 || region.y - R > static_cast<long long>(height) - 1;
}

bool describeClassic(ImageContent& picture, const std::vector<RegionEllipse>& regions,
                     const DescribeOptions& options, DescribedRegions& described,
                     const RegionsDone& done) {
  StageClock clock(options.timings, CLOCK_PROCESS_CPUTIME_ID);
  const int threads = resolveThreads(options.threads);
  // Every sample of both planes is written by gradAngleRows, a band of rows per task.
  ImageContent magnitude, orientation;
  magnitude.initFloat(picture.height, picture.width);
  orientation.initFloat(picture.height, picture.width);
  fillInBands(threads, picture.height, [&](unsigned first, unsigned last) {
    gradAngleRows(&picture, &magnitude, &orientation, first, last);
  });
  // When the orientation windows cover the image more than once, the histogram position
  // of every orientation sample is computed once, not at every vote (same angles). The
  // grey values are not needed any more: their plane takes the positions, unless the
  // caller keeps the image.
  ImageContent* positions = nullptr;
  std::unique_ptr<ImageContent> ownPositions;
  if (orientationWindowsExceed(regions, picture.size)) {
    if (options.keepImage) {
      ownPositions = std::make_unique<ImageContent>();
      ownPositions->initFloat(picture.height, picture.width);
      positions = ownPositions.get();
    } else {
      positions = &picture;
    }
    fillInBands(threads, picture.height, [&](unsigned first, unsigned last) {
      orientationPositionRows(orientation, *positions, first, last);
    });
  }
  clock.lap(&StageTimings::gradients);

  described.length = sift_length;
  described.quantised = true;
  std::vector<GroupRows> groups(groupCount(regions.size(), classic_regions_per_group));
  std::vector<StageTimings> groupTimings(options.timings != nullptr ? groups.size() : 0);
  const int angleMode = options.angleMode;
  runGroupsInOrder(
      threads, regions.size(), classic_regions_per_group,
      [&](std::size_t g, std::size_t first, std::size_t last) {
        // Filled on this thread and moved into place when done: neighbouring groups'
        // rows share cache lines, and threads writing them row by row would slow each
        // other down.
        GroupRows rows;
        rows.region.reserve(last - first);
        rows.bytes.reserve((last - first) * sift_length);
        StageTimings* timings = options.timings != nullptr ? &groupTimings[g] : nullptr;
        StageClock regionClock(timings);
        static thread_local std::vector<float> angles;
        float descriptor[sift_length];
        for (std::size_t i = first; i < last; ++i) {
          const RegionEllipse& ellipse = regions[i];
          const RegionGeometry region = regionGeometry(ellipse.x, ellipse.y, ellipse.s);
          const char* problem = ellipseProblem(ellipse);
          if (problem == nullptr && region.side <= 0)
            problem = ellipse.s < 1 ? "scale below one pixel (the ellipse is too small to describe)"
                                    : "scale too large to describe";
          if (problem == nullptr && classicWindowEmpty(region, picture.width, picture.height))
            problem = "outside the image";
          if (problem != nullptr) {
            rows.warnings.push_back({i, problem});
            addByteRow(rows, i, 0.0f, nullptr, sift_length);
            continue;
          }
          angles.clear();
          if (positions != nullptr) {
            computeHistAngleAtPositions(region.x, region.y, region.radius, &magnitude, positions, angles);
          } else {
            computeHistAngle(region.x, region.y, region.radius, &magnitude, &orientation, angles);
          }
          if (angles.empty()) angles.push_back(0.0f);
          regionClock.lap(&StageTimings::orientation);
          // Mode 0 describes the region upright, mode 1 at its first angle; both record
          // the first angle.
          const bool oneDescriptor = angleMode == 0 || angleMode == 1;
          const std::size_t count = oneDescriptor ? 1 : angles.size();
          for (std::size_t k = 0; k < count; ++k) {
            const float angle = angleMode == 0 ? 0.0f : angles[k];
            std::fill_n(descriptor, sift_length, 0.0f);
            sampleRegionSift(descriptor, magnitude, orientation, region, angle);
            normalizeFeature(descriptor, sift_length);
            addByteRow(rows, i, angles[k], descriptor, sift_length);
          }
          if (regionClock.enabled()) {
            const unsigned long long side = region.side;
            timings->patchSamples += side * side * count;
            regionClock.lap(&StageTimings::sampling);
          }
        }
        groups[g] = std::move(rows);
      },
      [&](std::size_t, std::size_t first, std::size_t last) {
        if (done) done(first, last);
      });
  if (options.timings != nullptr) {
    for (const StageTimings& part : groupTimings) {
      options.timings->orientation += part.orientation;
      options.timings->sampling += part.sampling;
      options.timings->patchSamples += part.patchSamples;
    }
  }
  joinGroups(groups, described);
  return true;
}

// ---- The region pipeline -------------------------------------------------------------

constexpr std::size_t pipeline_regions_per_group = 16;

bool describePipeline(ImageContent& picture, const std::vector<RegionEllipse>& regions,
                      const DescribeOptions& options, DescribedRegions& described,
                      const RegionsDone& done) {
  const PatchDescriber describe = patchDescriber(*options.descriptor);
  described.length = options.descriptor->length;
  described.quantised = options.descriptor->quantised;
  // Mode 1 describes only the first dominant orientation.
  const std::size_t maxOrientations = options.angleMode == 1 ? 1 : 0;
  std::vector<GroupRows> groups(groupCount(regions.size(), pipeline_regions_per_group));
  runGroupsInOrder(
      resolveThreads(options.threads), regions.size(), pipeline_regions_per_group,
      [&](std::size_t g, std::size_t first, std::size_t last) {
        // The pipeline weights its patches by the Gaussian disc, on whichever thread.
        initPatchMask(normalised_patch_side);
        ImageContent patch(normalised_patch_side, normalised_patch_side, "float", 0.0f);
        GroupRows& rows = groups[g];
        FeatureList made;
        for (std::size_t i = first; i < last; ++i) {
          FeatureDescriptor region;
          fillRecord(region, regions[i]);
          if (options.angleMode == 0) region.setAngle(0.0f);
          const char* problem = ellipseProblem(regions[i]);
          if (problem != nullptr) {
            rows.warnings.push_back({i, problem});
            if (described.quantised) {
              addByteRow(rows, i, 0.0f, nullptr, described.length);
            } else {
              addFloatRow(rows, i, 0.0f, nullptr, described.length);
            }
            continue;
          }
          describeAffineRegion(&picture, &patch, describe, &region, made, options.factor,
                               maxOrientations, problem);
          if (problem != nullptr) rows.warnings.push_back({i, problem});
          bool cleared = false;
          for (FeatureDescriptor* record : made) {
            // Every record holds the descriptor's length; anything else is written as zeros.
            const float* values =
                record->vec != nullptr && record->getSize() == described.length ? record->vec : nullptr;
            if (described.quantised) {
              addByteRow(rows, i, record->getAngle(), values, described.length);
            } else {
              cleared = addFloatRow(rows, i, record->getAngle(), values, described.length) || cleared;
            }
          }
          deleteDescriptors(made);
          if (cleared && problem == nullptr)
            rows.warnings.push_back({i, "non-finite descriptor values written as 0"});
        }
      },
      [&](std::size_t, std::size_t first, std::size_t last) {
        if (done) done(first, last);
      });
  joinGroups(groups, described);
  return true;
}

// ---- The colour road -----------------------------------------------------------------

constexpr std::size_t color_regions_per_group = 64;

// The classic road's grey image of a colour image: (R + G + B) / 3 truncated, as float.
void makeGrey(const ImageContent& colour, ImageContent& grey) {
  grey.init3UChar(colour.height, colour.width);
  std::copy_n(colour.ucharRed[0], colour.size, grey.ucharRed[0]);
  std::copy_n(colour.ucharGreen[0], colour.size, grey.ucharGreen[0]);
  std::copy_n(colour.ucharBlue[0], colour.size, grey.ucharBlue[0]);
  grey.toGRAY();
  grey.char2float();
}

// The oriented and the upright colour descriptors, one region at a time.
void describeColorRegions(ImageContent& colour, const std::vector<RegionEllipse>& regions,
                          const DescribeOptions& options, DescribedRegions& described,
                          const RegionsDone& done) {
  const DescriptorInfo& descriptor = *options.descriptor;
  const bool oriented = descriptor.oriented;
  ImageContent magnitude, orientation;
  if (oriented) {
    ImageContent grey;
    makeGrey(colour, grey);
    magnitude.initFloat(grey.height, grey.width);
    orientation.initFloat(grey.height, grey.width);
    magnitude.set(0.0f);
    orientation.set(0.0f);
    gradAngle(&grey, &magnitude, &orientation);
  }
  described.length = descriptor.length;
  described.quantised = descriptor.quantised;
  const int length = descriptor.length;
  std::vector<GroupRows> groups(groupCount(regions.size(), color_regions_per_group));
  runGroupsInOrder(
      resolveThreads(options.threads), regions.size(), color_regions_per_group,
      [&](std::size_t g, std::size_t first, std::size_t last) {
        GroupRows& rows = groups[g];
        std::vector<float> angles;
        for (std::size_t i = first; i < last; ++i) {
          const char* problem = ellipseProblem(regions[i]);
          if (problem != nullptr) {
            rows.warnings.push_back({i, problem});
            addByteRow(rows, i, 0.0f, nullptr, length);
            continue;
          }
          FeatureDescriptor record;
          fillRecord(record, regions[i]);
          if (!oriented) {
            record.allocVec(length);
            computeColorDesc(&colour, &record);
            addByteRow(rows, i, 0.0f, record.vec, length);
            continue;
          }
          const RegionGeometry region = regionGeometry(regions[i].x, regions[i].y, regions[i].s);
          angles.clear();
          computeHistAngle(region.x, region.y, region.radius, &magnitude, &orientation, angles);
          if (angles.empty()) angles.push_back(0.0f);
          // Mode 0 describes the region upright, mode 1 at its first angle; both record the
          // first angle, as the classic road does.
          const bool oneDescriptor = options.angleMode == 0 || options.angleMode == 1;
          const std::size_t count = oneDescriptor ? 1 : angles.size();
          for (std::size_t k = 0; k < count; ++k) {
            record.setAngle(options.angleMode == 0 ? 0.0f : angles[k]);
            computeColorSift(&colour, &record);
            addByteRow(rows, i, angles[k], record.vec, length);
          }
        }
      },
      [&](std::size_t, std::size_t first, std::size_t last) {
        if (done) done(first, last);
      });
  joinGroups(groups, described);
}

// Colour LBP histograms of the whole list at once: the windows share their codes. False
// when the images cannot be used.
bool describeColorLbp(ImageContent& colour, const std::vector<RegionEllipse>& regions,
                      const DescribeOptions& options, DescribedRegions& described,
                      std::ostream& messages) {
  ImageContent grey;
  makeGrey(colour, grey);
  Params params;
  params.put("feature_type.int", static_cast<double>(DCLBP));
  params.put("max_clbp_scale.float", options.maxScale >= 0.0f
                                         ? static_cast<double>(options.maxScale)
                                         : std::numeric_limits<double>::infinity());
  // Regions that cannot be described are left out of the list, as clbp leaves out the
  // regions it does not keep, and warned about.
  FeatureList records;
  std::vector<std::size_t> indexOfRecord;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (const char* problem = ellipseProblem(regions[i])) {
      described.warnings.push_back({i, problem});
      continue;
    }
    auto* record = new FeatureDescriptor();
    fillRecord(*record, regions[i]);
    records.push_back(record);
    indexOfRecord.push_back(i);
  }
  const std::size_t first = records.size();
  std::vector<std::size_t> recordOfRow;
  if (!tryExtractColorLBP(&colour, &grey, records, &params, ClbpCounting::automatic, messages,
                          &recordOfRow)) {
    deleteDescriptors(records);
    return false;
  }
  described.length = clbp_length;
  described.quantised = true;
  GroupRows rows;
  for (std::size_t k = first; k < records.size(); ++k) {
    addByteRow(rows, indexOfRecord[recordOfRow[k - first]], 0.0f, records[k]->vec, clbp_length);
  }
  deleteDescriptors(records);
  std::vector<GroupRows> groups(1);
  groups[0] = std::move(rows);
  std::vector<RegionWarning> warnings = std::move(described.warnings);
  described.warnings.clear();
  joinGroups(groups, described);
  described.warnings = std::move(warnings);
  return true;
}

}  // namespace

const char* ellipseProblem(const RegionEllipse& region) {
  if (!std::isfinite(region.x) || !std::isfinite(region.y) || !std::isfinite(region.a) ||
      !std::isfinite(region.b) || !std::isfinite(region.c))
    return "non-finite position or ellipse";
  const double determinant = region.a * region.c - region.b * region.b;
  if (determinant == 0) return "degenerate ellipse";
  if (!(region.a > 0) || !(region.c > 0) || !(determinant > 0)) return "ellipse not positive definite";
  if (!std::isfinite(region.s) || !(region.s > 0)) return "degenerate ellipse";
  return nullptr;
}

bool describeRegions(ImageContent& image, const std::vector<RegionEllipse>& regions,
                     const DescribeOptions& options, DescribedRegions& described,
                     const RegionsDone& done, std::ostream& messages, std::string& error) {
  described = DescribedRegions();
  const DescriptorInfo& descriptor =
      options.descriptor != nullptr ? *options.descriptor : classicDescriptor();
  DescribeOptions chosen = options;
  chosen.descriptor = &descriptor;
  if (image.bufferType == BUF_NONE || image.size == 0) {
    error = "empty image";
    return false;
  }
  if (regions.size() > std::numeric_limits<std::uint32_t>::max()) {
    error = "too many regions";
    return false;
  }
  const bool root = options.root || descriptor.rooted;
  if (root && !descriptorTakesRoot(descriptor)) {
    error = "RootSIFT needs the classic road or the sift descriptor, not " + std::string(descriptor.name);
    return false;
  }
  if (descriptor.road == DescriptorRoad::color) {
    image.toCOLOR();  // a grey image becomes three equal planes
    if (image.bufferType != BUF_3UCHAR) {
      error = "colour descriptors need an 8-bit image";
      return false;
    }
    if (descriptor.typeBit == DCLBP) {
      // Colour LBP prints its own progress on messages.
      if (!describeColorLbp(image, regions, chosen, described, messages)) {
        error = "colour LBP cannot use the image";
        return false;
      }
    } else {
      describeColorRegions(image, regions, chosen, described, done);
    }
    return true;
  }
  image.toGRAY();
  image.char2float();
  const bool ok = descriptor.road == DescriptorRoad::pipeline
                              ? describePipeline(image, regions, chosen, described, done)
                              : describeClassic(image, regions, chosen, described, done);
  if (!ok) return false;
  if (root) {
    // Rows of regions that could not be described are zeros and stay zeros.
    const std::size_t length = static_cast<std::size_t>(described.length);
    for (std::size_t k = 0; k < described.rows(); ++k) rootSift(described.bytes.data() + k * length, length);
  }
  return true;
}

bool descriptorTakesRoot(const DescriptorInfo& descriptor) {
  return descriptor.typeBit == DSIFT && descriptor.quantised && descriptor.road != DescriptorRoad::color;
}

}  // namespace regdesc
