// The region-pipeline road: regions and image in, the named descriptor on each region's
// normalised patches out. Angle mode 0 describes every region upright (angle 0, used as
// given), 1 at its first dominant orientation only, anything else once per dominant
// orientation.
#include <regdesc/tool/region_pipeline_command.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <regdesc/descriptors/descriptor_dispatch.h>
#include <regdesc/descriptors/esift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/image/image_content.h>
#include <regdesc/support/parallel_tasks.h>
#include <regdesc/tool/descriptor_files.h>
#include <regdesc/tool/output_writer.h>
#include <regdesc/tool/region_input.h>

namespace regdesc {

namespace {

constexpr int exit_failure = 1;
constexpr std::size_t records_per_chunk = 512;  // output lines formatted at a time

PatchDescriber dispatch(unsigned code) {
  return [code](ImageContent* patch, FeatureDescriptor* record) { compDesc(patch, record, code); };
}

// The descriptor length of describe: what it leaves on a flat patch.
int describedLength(const PatchDescriber& describe) {
  ImageContent flat(normalised_patch_side, normalised_patch_side, "float", 128.0f);
  FeatureDescriptor probe;
  describe(&flat, &probe);
  return probe.vec == nullptr ? 0 : probe.getSize();
}

// Keeps the first record of every region (records of one region are consecutive).
void keepFirstPerRegion(FeatureList& records, const std::vector<std::size_t>& regionOfRecord) {
  FeatureList kept;
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (k == 0 || regionOfRecord[k] != regionOfRecord[k - 1]) {
      kept.push_back(records[k]);
    } else {
      delete records[k];
    }
  }
  records = std::move(kept);
}

// Replaces any non-finite value by 0 and says how many there were: a "nan" in a text
// file stops its readers at that record.
void clearNonFinite(FeatureList& records, std::ostream& err) {
  std::size_t cleared = 0;
  for (FeatureDescriptor* record : records) {
    for (int i = 0; record->vec != nullptr && i < record->getSize(); ++i) {
      if (!std::isfinite(record->vec[i])) {
        record->vec[i] = 0.0f;
        ++cleared;
      }
    }
  }
  if (cleared > 0) {
    err << "warning: " << cleared << " non-finite descriptor values written as 0"
              << std::endl;
  }
}

}  // namespace

bool pipelineDescriber(const std::string& name, PatchDescriber& describe) {
  if (name == "sift") {
    describe = dispatch(DSIFT);
  } else if (name == "esift") {
    // ESIFT has no bit in the dispatch: it runs on the same patches beside it.
    describe = [](ImageContent* patch, FeatureDescriptor* record) { computeESift(patch, record); };
  } else if (name == "shape-context") {
    describe = dispatch(DSHAPE);
  } else if (name == "pca-sift") {
    describe = dispatch(DPCA);
  } else if (name == "moments") {
    describe = dispatch(DMOM);
  } else if (name == "jet") {
    describe = dispatch(DJLA);
  } else if (name == "invariants") {
    describe = dispatch(DKOEN);
  } else if (name == "spin") {
    describe = dispatch(DSPIN);
  } else if (name == "cc") {
    describe = dispatch(DCC);
  } else {
    return false;
  }
  return true;
}

int runRegionPipeline(const CommandLine& line, std::ostream& out, std::ostream& err) {
  PatchDescriber describe;
  if (!pipelineDescriber(line.descriptor, describe)) {
    err << "error: unknown descriptor " << line.descriptor << std::endl;
    return exit_failure;
  }
  const char* regions = line.regions.c_str();
  FeatureList records;
  if (!readRegionFile(regions, records, out, err)) return exit_failure;

  ImageContent picture(line.image.c_str(), static_cast<std::uint64_t>(line.maxPixels));
  if (picture.bufferType == BUF_NONE || picture.size == 0) {
    out.flush();
    err << "error: cannot read image " << line.image << std::endl;
    deleteDescriptors(records);
    return exit_failure;
  }
  picture.toGRAY();
  picture.char2float();

  if (line.angleMode == 0) {
    for (FeatureDescriptor* record : records) record->setAngle(0.0f);
  }
  // The pipeline hands back new records; the regions stay ours to release.
  FeatureList regionRecords = records;
  std::vector<std::size_t> regionOfRecord;
  const int threads = resolveThreads(line.threads);
  computeAffineDescriptors(&picture, records, describe, line.factor, &regionOfRecord, out,
                           threads, err);
  deleteDescriptors(regionRecords);
  if (line.angleMode == 1) keepFirstPerRegion(records, regionOfRecord);
  clearNonFinite(records, err);

  const int length = records.empty() ? describedLength(describe) : records[0]->getSize();
  // The lines are formatted in chunks on the threads and written in order.
  const std::size_t chunks = (records.size() + records_per_chunk - 1) / records_per_chunk;
  const bool saved = writeDescriptorChunks(
      line.output.c_str(), length, records.size(), chunks, threads,
      [&](std::size_t chunk, std::string& text, std::string& angles) {
        const std::size_t last = std::min(records.size(), (chunk + 1) * records_per_chunk);
        for (std::size_t k = chunk * records_per_chunk; k < last; ++k) {
          appendCommonLine(text, *records[k]);
          appendAngleLine(angles, records[k]->getAngle(), records[k]->getScale());
        }
      });
  deleteDescriptors(records);
  if (!saved) {
    out << "Saving error: " << line.output << std::endl;
    return exit_failure;
  }
  return 0;
}

}  // namespace regdesc
