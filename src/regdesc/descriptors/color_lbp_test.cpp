#include <regdesc/descriptors/color_lbp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include <regdesc/testing/test_images.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {
namespace {

using test::Rgb;

struct Region { float x, y, s; };

// Owns the records of a list.
struct RecordList {
  FeatureList records;
  explicit RecordList(std::initializer_list<Region> regions) {
    for (const Region& r : regions) records.push_back(new FeatureDescriptor(r.x, r.y, r.s, 0.0f));
  }
  ~RecordList() { deleteDescriptors(records); }
};

void setParams(Params& params, unsigned featureType, float maxScale) {
  params.put("feature_type.int", static_cast<double>(featureType));
  params.put("max_clbp_scale.float", static_cast<double>(maxScale));
}

// Runs extractColorLBP and returns what it printed.
std::string extract(ImageContent& colour, ImageContent& grey, FeatureList& records, Params& params,
                    ClbpCounting counting = ClbpCounting::automatic) {
  testing::internal::CaptureStdout();
  extractColorLBP(&colour, &grey, records, &params, counting);
  return testing::internal::GetCapturedStdout();
}

TEST(ExtractColorLBP, DisabledWithoutItsBit) {
  ImageContent colour(20, 20, "3uchar");
  test::fillColor(colour, test::patternColor);
  ImageContent grey(20, 20, "float", 5.0f);
  Params params;
  setParams(params, DSIFT | DCOLOR, 100.0f);
  RecordList list({{10, 10, 1}});
  EXPECT_EQ(extract(colour, grey, list.records, params), "");
  EXPECT_EQ(list.records.size(), 1u);
}

// A uniform image of colour (255, 0, 128): every pixel has LBP code 63 (all six
// comparisons equal) and colour code 114, so those two entries hold everything.
TEST(ExtractColorLBP, UniformImageFillsCodes63And114) {
  ImageContent colour(30, 30, "3uchar");
  test::fillColor(colour, [](int, int) { return Rgb{255, 0, 128}; });
  ImageContent grey(30, 30, "float", 127.0f);
  Params params;
  setParams(params, DCLBP | DHESSIAN, 100.0f);
  RecordList list({{15, 15, 1}});
  list.records[0]->setType(static_cast<float>(DHESSIAN | DSIFT));
  EXPECT_EQ(extract(colour, grey, list.records, params), "computing color lbp... 1\n");
  ASSERT_EQ(list.records.size(), 2u);
  const FeatureDescriptor& record = *list.records[1];
  ASSERT_EQ(record.getSize(), clbp_length);
  for (int i = 0; i < clbp_length; ++i)
    EXPECT_EQ(record.vec[i], i == 63 || i == 114 ? 255.0f : 0.0f) << i;  // 0.707 * 512, capped
  EXPECT_EQ(static_cast<unsigned>(record.getType()), DHESSIAN | DCLBP);
  EXPECT_EQ(record.getX(), 15.0f);
  EXPECT_EQ(record.getScale(), 1.0f);
}

// Regions are skipped when their scale is not below the limit or when their truncated
// centre repeats the last one used (starting from (0, 0)); the printed count is the
// number of new records only.
TEST(ExtractColorLBP, SkipsRepeatedCentresAndLargeScales) {
  ImageContent colour(40, 40, "3uchar");
  test::fillColor(colour, test::patternColor);
  ImageContent grey(40, 40, "float");
  test::fillImage(grey, test::pattern);
  Params params;
  setParams(params, DCLBP, 2.0f);
  RecordList list({{0.5f, 0.9f, 1},  // centre (0, 0): skipped
                   {5.2f, 5.7f, 1}, {5.9f, 5.1f, 1.5f},  // same centre: one record
                   {9, 9, 2.0f},                          // scale not below 2: skipped
                   {9, 9, NAN},                           // nor is a scale that is not a number
                   {7, 5, 1}, {5.5f, 5.5f, 1},            // back to (5, 5): a new record
                   {30, 30, 0}});                         // s = 0: empty window, zero vector
  EXPECT_EQ(extract(colour, grey, list.records, params), "computing color lbp... 4\n");
  ASSERT_EQ(list.records.size(), 12u);
  const float expectedX[] = {5.2f, 7, 5.5f, 30};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(list.records[8 + k]->getX(), expectedX[k]);
  for (int i = 0; i < clbp_length; ++i) EXPECT_EQ(list.records[11]->vec[i], 0.0f);
  float total = 0;
  for (int i = 0; i < clbp_length; ++i) total += list.records[8]->vec[i];
  EXPECT_GT(total, 0.0f);
}

// Windows near or beyond the border are clipped to keep two pixels from it; centres far
// outside give zero vectors (reads outside the image are checked by the sanitizer build).
TEST(ExtractColorLBP, BorderAndOutsideCentres) {
  ImageContent colour(12, 9, "3uchar");
  test::fillColor(colour, test::patternColor);
  ImageContent grey(12, 9, "float");
  test::fillImage(grey, test::pattern);
  Params params;
  setParams(params, DCLBP, INFINITY);
  RecordList list({{1, 1, 0.3f}, {8, 11, 5}, {-50, 5, 1}, {5, 4000, 2}, {1e30f, 5, 1},
                   {4, 4, 1e30f}, {2, 2, -3}});
  extract(colour, grey, list.records, params);
  ASSERT_EQ(list.records.size(), 14u);
  const bool expectZero[] = {false, false, true, true, true, false, true};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    float total = 0;
    for (int i = 0; i < clbp_length; ++i) {
      EXPECT_TRUE(std::isfinite(list.records[7 + k]->vec[i]));
      total += list.records[7 + k]->vec[i];
    }
    EXPECT_EQ(total == 0.0f, expectZero[k]);
  }
}

// Every counting road gives the same records, byte for byte.
TEST(ExtractColorLBP, CountingRoadsAgree) {
  ImageContent colour(64, 80, "3uchar");
  test::fillColor(colour, test::patternColor);
  ImageContent grey(64, 80, "float");
  test::fillImage(grey, test::pattern);
  Params params;
  setParams(params, DCLBP, INFINITY);
  std::vector<std::vector<float>> results;
  for (const ClbpCounting counting : {ClbpCounting::direct, ClbpCounting::integral, ClbpCounting::automatic}) {
    RecordList list({});
    for (int k = 0; k < 60; ++k) {
      list.records.push_back(new FeatureDescriptor(static_cast<float>((k * 37) % 85) - 2.5f,
                                                   static_cast<float>((k * 53) % 70) - 3.0f,
                                                   0.3f * static_cast<float>(k % 9), 0.0f));
    }
    extract(colour, grey, list.records, params, counting);
    std::vector<float> values;
    for (std::size_t i = 60; i < list.records.size(); ++i)
      values.insert(values.end(), list.records[i]->vec, list.records[i]->vec + clbp_length);
    results.push_back(values);
  }
  ASSERT_FALSE(results[0].empty());
  for (std::size_t r = 1; r < results.size(); ++r) {
    ASSERT_EQ(results[r].size(), results[0].size());
    EXPECT_EQ(std::memcmp(results[r].data(), results[0].data(), results[0].size() * sizeof(float)), 0);
  }
}

// An 8-bit grey colour image is turned into three equal planes in place.
TEST(ExtractColorLBP, GreyColourImageBecomesThreePlanes) {
  ImageContent colour(20, 20, "uchar", 200.0f);
  ImageContent grey(20, 20, "float", 200.0f);
  Params params;
  setParams(params, DCLBP, INFINITY);
  RecordList list({{10, 10, 1}});
  extract(colour, grey, list.records, params);
  EXPECT_EQ(colour.bufferType, static_cast<unsigned>(BUF_3UCHAR));
  ASSERT_EQ(list.records.size(), 2u);
  EXPECT_EQ(list.records[1]->vec[63], 255.0f);
  EXPECT_EQ(list.records[1]->vec[64 + 16 * 3 + 4 * 3 + 3], 255.0f);
}

TEST(ExtractColorLBPDeathTest, FloatColourImageEndsWithStatus1) {
  ImageContent colour(20, 20, "float", 1.0f);
  ImageContent grey(20, 20, "float", 1.0f);
  Params params;
  setParams(params, DCLBP, INFINITY);
  RecordList list({{10, 10, 1}});
  EXPECT_EXIT(extractColorLBP(&colour, &grey, list.records, &params), testing::ExitedWithCode(1), "");
  ImageContent small(10, 10, "3uchar");
  EXPECT_EXIT(extractColorLBP(&small, &grey, list.records, &params), testing::ExitedWithCode(1), "");
}

// Where extractColorLBP ends the process, tryExtractColorLBP prints the same line,
// leaves the list alone and returns false.
TEST(TryExtractColorLBP, UnusableImagesReturnFalse) {
  ImageContent floatColour(20, 20, "float", 1.0f), small(10, 10, "3uchar");
  ImageContent grey(20, 20, "float", 1.0f);
  Params params;
  setParams(params, DCLBP, INFINITY);
  struct Case { const char* name; ImageContent* colour; };
  const Case cases[] = {{"float_colour", &floatColour}, {"other_size", &small}, {"none", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordList list({{10, 10, 1}});
    std::ostringstream messages;
    EXPECT_FALSE(tryExtractColorLBP(c.colour, &grey, list.records, &params,
                                    ClbpCounting::automatic, messages));
    EXPECT_EQ(messages.str(), "extractColorLBP image error \n");
    EXPECT_EQ(list.records.size(), 1u);
  }
  ImageContent colour(20, 20, "3uchar");
  test::fillColor(colour, [](int, int) { return Rgb{0, 0, 0}; });
  RecordList list({{10, 10, 1}});
  std::ostringstream messages;
  EXPECT_TRUE(tryExtractColorLBP(&colour, &grey, list.records, &params, ClbpCounting::automatic,
                                 messages));
  EXPECT_EQ(messages.str(), "computing color lbp... 1\n");
  EXPECT_EQ(list.records.size(), 2u);
}

}  // namespace
}  // namespace regdesc
