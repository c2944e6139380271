#include <regdesc/describing/descriptor_registry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/describing/describe_regions.h>
#include <regdesc/descriptors/color_histogram.h>
#include <regdesc/descriptors/color_sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/features/feature_text_file.h>

namespace regdesc {
namespace {

const char* roadName(DescriptorRoad road) {
  switch (road) {
    case DescriptorRoad::classic: return "classic";
    case DescriptorRoad::pipeline: return "pipeline";
    case DescriptorRoad::color: return "color";
  }
  return "";
}

std::string hex(unsigned value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

// The descriptor table of docs/descriptors.md is the registry: same names in the same
// order, same roads, lengths, type bits and value kinds.
TEST(DescriptorRegistry, TheDocumentedTableIsTheRegistry) {
  std::ifstream page(REGDESC_SOURCE_DIR "/docs/descriptors.md");
  ASSERT_TRUE(page) << "docs/descriptors.md not found";
  std::vector<std::string> rows;
  bool inside = false;
  for (std::string line; std::getline(page, line);) {
    if (line == "<!-- descriptor registry -->") inside = true;
    if (line == "<!-- end of descriptor registry -->") inside = false;
    if (inside && line.rfind("| `", 0) == 0) rows.push_back(line);
  }
  const std::vector<DescriptorInfo>& registry = descriptorRegistry();
  ASSERT_EQ(rows.size(), registry.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const DescriptorInfo& entry = registry[k];
    const std::string expected = "| `" + std::string(entry.name) + "` | " + roadName(entry.road) +
                                 " | " + std::to_string(entry.length) + " | " + hex(entry.typeBit) +
                                 " | " + (entry.quantised ? "yes" : "no") + " | ";
    EXPECT_EQ(rows[k].substr(0, expected.size()), expected) << rows[k];
  }
}

TEST(DescriptorRegistry, NamesAreUniqueAndFound) {
  std::set<std::string> names;
  for (const DescriptorInfo& entry : descriptorRegistry()) {
    EXPECT_TRUE(names.insert(std::string(entry.name)).second) << entry.name;
    EXPECT_EQ(findDescriptor(entry.name), &entry);
    EXPECT_EQ(static_cast<bool>(patchDescriber(entry)), entry.road == DescriptorRoad::pipeline);
  }
  EXPECT_EQ(findDescriptor("surf"), nullptr);
  EXPECT_EQ(classicDescriptor().road, DescriptorRoad::classic);
}

// What the registry says of each descriptor is what its computation does, on regions
// of a photograph: the length of every row, the type bit of the records that carry one,
// and whole values 0..255 for the quantised ones (so that holding them as bytes loses
// nothing).
TEST(DescriptorRegistry, EntriesAgreeWithTheirComputations) {
  FeatureList regions;
  loadFeatures(REGDESC_SOURCE_DIR "/examples/astronaut.regions", regions, 1);
  ASSERT_GE(regions.size(), 60u);
  for (std::size_t k = 60; k < regions.size(); ++k) delete regions[k];
  regions.resize(60);
  for (const DescriptorInfo& entry : descriptorRegistry()) {
    SCOPED_TRACE(std::string(entry.name));
    ImageContent image(REGDESC_SOURCE_DIR "/examples/astronaut.png");
    FeatureList records;
    if (entry.road == DescriptorRoad::pipeline) {
      image.toGRAY();
      image.char2float();
      FeatureList copies;
      for (FeatureDescriptor* region : regions) {
        auto* copy = new FeatureDescriptor();
        copy->copy(region);
        copies.push_back(copy);
      }
      FeatureList originals = copies;
      std::ostringstream quiet;
      computeAffineDescriptors(&image, copies, patchDescriber(entry), 3.0f, nullptr, quiet, 1, quiet);
      deleteDescriptors(originals);
      records = copies;
    } else if (entry.road == DescriptorRoad::color && entry.typeBit == DCOLOR) {
      image.toCOLOR();
      for (FeatureDescriptor* region : regions) {
        auto* record = new FeatureDescriptor();
        record->copy(region);
        record->setAngle(0.5f);
        if (entry.oriented) {
          computeColorSift(&image, record);
        } else {
          record->allocVec(entry.length);
          computeColorDesc(&image, record);
        }
        records.push_back(record);
      }
    }
    // The classic road and clbp have no records of their own: their rows are checked
    // through the describing loop below.
    for (const FeatureDescriptor* record : records) {
      ASSERT_EQ(record->getSize(), entry.length);
      // Descriptors that mark their records mark them with the registry's bit (moments,
      // jets, invariants, spin images and cross-correlation leave the type as it was).
      const unsigned descriptorBits = static_cast<unsigned>(record->getType()) & ~region_kind_mask;
      if (descriptorBits != 0) {
        EXPECT_EQ(descriptorBits, entry.typeBit);
      }
      for (int i = 0; i < record->getSize() && entry.quantised; ++i) {
        const float v = record->vec[i];
        ASSERT_TRUE(v >= 0 && v <= 255 && v == std::floor(v)) << v;
      }
    }
    deleteDescriptors(records);

    std::vector<RegionEllipse> ellipses;
    for (const FeatureDescriptor* region : regions) {
      RegionEllipse e;
      e.x = region->getX();
      e.y = region->getY();
      e.s = region->getScale();
      e.m11 = region->getMi11();
      e.m12 = region->getMi12();
      e.m21 = region->getMi21();
      e.m22 = region->getMi22();
      e.a = e.c = 1.0 / (static_cast<double>(e.s) * e.s);
      ellipses.push_back(e);
    }
    ImageContent again(REGDESC_SOURCE_DIR "/examples/astronaut.png");
    DescribeOptions options;
    options.descriptor = &entry;
    DescribedRegions described;
    std::ostringstream messages;
    std::string error;
    ASSERT_TRUE(describeRegions(again, ellipses, options, described, {}, messages, error)) << error;
    EXPECT_EQ(described.length, entry.length);
    EXPECT_EQ(described.quantised, entry.quantised);
    EXPECT_GT(described.rows(), 0u);
  }
  deleteDescriptors(regions);
}

}  // namespace
}  // namespace regdesc
