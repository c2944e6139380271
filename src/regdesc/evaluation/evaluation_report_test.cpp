/*
 * Checks the evaluation's text outputs and the input fingerprint against values worked out by
 * hand. Two tests cover hashing and file description on their own. The others share a fixture that
 * runs evaluateRegions twice on the same two pairs of circles, first without and then with
 * descriptors, and pass the results to the JSON and CSV writers. The expected figures all follow
 * from the fixture's geometry, its descriptors and the option defaults, so changing any of these
 * changes the expected text.
 */
#include <regdesc/evaluation/evaluation_report.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace regdesc {
namespace {

// The ellipse matrix of a circle has 1 / r^2 on its diagonal, so radius 20 gives a = c = 0.0025.
EllipseRegion circle(double x, double y, double r) { return {x, y, 1 / (r * r), 0, 1 / (r * r)}; }

TEST(Fnv1a64, KnownValues) {
  EXPECT_EQ(fnv1a64("", 0), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fnv1a64("foobar", 6), 0x85944171f73967e8ull);
}

TEST(DescribeInputFile, SizeAndChecksumOfTheContent) {
  const std::string path = testing::TempDir() + "regdesc_describe_input";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(path, std::ios::binary) << "foobar";
  InputFile input;
  std::string error;
  ASSERT_TRUE(describeInputFile("homography", path, input, error)) << error;
  EXPECT_EQ(input.bytes, 6u);
  EXPECT_EQ(input.checksum, 0x85944171f73967e8ull);
  EXPECT_EQ(input.role, "homography");
  std::remove(path.c_str());
  EXPECT_FALSE(describeInputFile("regions1", "/nonexistent/r", input, error));
  EXPECT_EQ(error, "cannot read regions1 file /nonexistent/r");
}

class EvaluationText : public testing::Test {
 protected:
  void SetUp() override {
    // Under the identity homography only the first circles overlap, being 2 px apart. The second
    // ones are 100 px apart, beyond the 60 px that two radii scaled to 30 can span. That leaves
    // one correspondence among two common regions, a score of 0.5.
    one.regions = {circle(60, 60, 20), circle(200, 60, 20)};
    two.regions = {circle(62, 60, 20), circle(300, 60, 20)};
    options.curvePoints = 4;
    std::string error;
    ASSERT_TRUE(
        evaluateRegions(one, {400, 120}, two, {400, 120}, Homography{}, options, plain, error));
    // Set only after the first run, so that plain has no descriptor figures.
    one.dimension = two.dimension = 2;
    one.descriptors = {0, 0, 5, 5};
    two.descriptors = {0, 1, 9, 9};
    ASSERT_TRUE(
        evaluateRegions(one, {400, 120}, two, {400, 120}, Homography{}, options, described, error));
  }
  RegionSet one, two;
  EvaluationOptions options;
  RegionEvaluation plain, described;
};

TEST_F(EvaluationText, SummaryCarriesFiguresParametersAndInputs) {
  InputFile input{"regions1", "dir/\"odd\".regions", 123, 0xabcdefull};
  const std::string json = evaluationSummaryJson(described, options, {input});
  const char* expected[] = {
      "{\"role\": \"regions1\", \"path\": \"dir/\\\"odd\\\".regions\", \"bytes\": 123, "
      "\"fnv1a64\": \"0000000000abcdef\"}",
      "\"image1\": {\"width\": 400, \"height\": 120}",
      "\"overlap_threshold\": 0.4, \"match_threshold\": 0.5, \"normalised_radius\": 30, "
      "\"curve_points\": 4",
      "\"image1\": {\"total\": 2, \"skipped\": 0, \"common\": 2}",
      "\"repeatability\": {\"correspondences\": 1, \"score\": 0.5}",
      "\"ground_truth\": {\"pairs\": 1, \"regions1\": 1}",
      "\"descriptors\": {\"dimension\": 2, \"correct_matches\": 1, \"matching_score\": 0.5",
      "\"curve_areas\": {\"threshold\": ",
  };
  for (const char* part : expected)
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  // These search the whole text, so a key or path containing either string would fail too.
  EXPECT_EQ(json.find("nan"), std::string::npos);
  EXPECT_EQ(json.find("inf"), std::string::npos);
  const std::string withoutDescriptors = evaluationSummaryJson(plain, options, {});
  EXPECT_NE(withoutDescriptors.find("\"inputs\": [],"), std::string::npos);
  EXPECT_NE(withoutDescriptors.find("\"descriptors\": null"), std::string::npos);
}

TEST_F(EvaluationText, CurvesCsvHasOneLinePerPoint) {
  const std::string csv = evaluationCurvesCsv(described);
  EXPECT_EQ(csv.rfind("curve,threshold,recall,one_minus_precision,correct,false\n", 0), 0u);
  // One header line plus three curves of four points, 13 in all.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 3 * 4);
  // Nearest neighbours: region 0 -> 0 at distance 1 (correct), region 1 -> 1 at
  // distance 4 sqrt(2) (wrong: they do not overlap). Thresholds k * 4 sqrt(2) / 4.
  EXPECT_NE(csv.find("nearest_neighbour,1.41421,1,0,1,0\n"), std::string::npos) << csv;
  // The last threshold equals the larger distance and still admits that match: one correct, one
  // false.
  EXPECT_NE(csv.find("nearest_neighbour,5.65685,1,0.5,1,1\n"), std::string::npos) << csv;
  EXPECT_EQ(evaluationCurvesCsv(plain),
            "curve,threshold,recall,one_minus_precision,correct,false\n");
}

}  // namespace
}  // namespace regdesc
