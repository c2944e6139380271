#include <regdesc/descriptors/esift.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

TEST(NormalizeEVect, DividesByTheMeanAbsoluteValue) {
  float v[] = {1.0f, -3.0f};
  NormalizeEVect(v, 2, 1);
  EXPECT_EQ(v[0], 0.5f);
  EXPECT_EQ(v[1], -1.5f);
  float zeros[4] = {};
  NormalizeEVect(zeros, 4, 1);
  for (const float z : zeros) EXPECT_EQ(z, 0.0f);
}

// Non-finite entries: NaN counts as 0; infinities alone keep a share; an overflowing
// finite sum is scaled first. The result has mean absolute value 1 in every case.
TEST(NormalizeEVect, NonFiniteEntriesGiveAFiniteVector) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> input;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"infinities_dominate", {inf, 5.0f, -inf, 0.0f}, {2.0f, 0.0f, -2.0f, 0.0f}},
      {"nan_counts_as_zero", {nan, 1.0f, -3.0f, 0.0f}, {0.0f, 1.0f, -3.0f, 0.0f}},
      {"nan_beside_infinity", {nan, inf, 7.0f, 0.0f}, {0.0f, 4.0f, 0.0f, 0.0f}},
      {"sum_overflows", {3e38f, 3e38f, -3e38f, 0.0f}, {4.0f / 3, 4.0f / 3, -4.0f / 3, 0.0f}},
      {"all_nan", {nan, nan, nan, nan}, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> v = c.input;
    NormalizeEVect(v.data(), static_cast<int>(v.size()), 1);
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_FLOAT_EQ(v[i], c.expected[i]) << i;
  }
}

// A patch with values near the float limit (its differences overflow), an infinity or
// a NaN once gave 96 NaNs: every value is finite now, and an overflowing step is still
// described by the bins that describe the same step at a small scale.
TEST(ComputeESift, ExtremePatchesGiveFiniteValues) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const auto step = [](float high) {
    return [high](int r, int c) { return c < 10 ? high : (r < 5 ? -high : 0.5f * high); };
  };
  struct Case {
    const char* name;
    std::function<float(int, int)> value;
  };
  const Case cases[] = {
      {"huge_finite_step", step(3e38f)},
      {"infinite_step", step(inf)},
      {"one_infinity", [](int r, int c) { return r == 10 && c == 7 ? -inf : test::pattern(r, c); }},
      {"one_nan", [](int r, int c) { return r == 3 && c == 12 ? NAN : test::pattern(r, c); }},
      {"all_infinite", [](int, int) { return inf; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent patch(21, 21, "float");
    test::fillImage(patch, c.value);
    FeatureDescriptor record, histogram;
    computeESift(&patch, &record);
    computeESiftHistogram(&patch, &histogram);
    ASSERT_EQ(record.getSize(), esift_length);
    for (int i = 0; i < esift_length; ++i) {
      ASSERT_TRUE(std::isfinite(record.vec[i])) << i;
      ASSERT_TRUE(std::isfinite(histogram.vec[i])) << i;
    }
    // The gradient form, on gradients that hold infinities and NaNs themselves.
    ImageContent magnitude(21, 21, "float", 0.0f), orientation(21, 21, "float", 0.0f);
    gradAngle(&patch, &magnitude, &orientation);
    FeatureDescriptor fromGradients;
    fromGradients.setAngle(0.5f);
    computeESift(nullptr, nullptr, &magnitude, &orientation, &fromGradients);
    for (int i = 0; i < esift_length; ++i) ASSERT_TRUE(std::isfinite(fromGradients.vec[i])) << i;
  }

  // The overflowing step votes only in bins where the same step at a small scale votes,
  // and in the bin of its largest vote.
  ImageContent huge(21, 21, "float"), small(21, 21, "float");
  test::fillImage(huge, step(3e38f));
  test::fillImage(small, step(1.0f));
  FeatureDescriptor hugeHistogram, smallHistogram;
  computeESiftHistogram(&huge, &hugeHistogram);
  computeESiftHistogram(&small, &smallHistogram);
  int largest = 0;
  for (int i = 0; i < esift_length; ++i) {
    if (smallHistogram.vec[i] > smallHistogram.vec[largest]) largest = i;
    if (hugeHistogram.vec[i] != 0) {
      EXPECT_GT(smallHistogram.vec[i], 0.0f) << i;
    }
  }
  EXPECT_GT(hugeHistogram.vec[largest], 0.0f);
}

class ESiftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::fillImage(patch_, [](int r, int c) { return test::pattern(r, c); });
    gradAngle(&patch_, &magnitude_, &orientation_);
  }
  ImageContent patch_{21, 21, "float"};
  ImageContent magnitude_{21, 21, "float"};
  ImageContent orientation_{21, 21, "float"};
};

TEST_F(ESiftTest, TypeKeepsTheRegionBitsOnly) {
  FeatureDescriptor record;
  record.setType(static_cast<float>(0x80005));
  computeESift(&patch_, &record);
  // 0x40000005 cannot be held by the float slot: it rounds to 0x40000000.
  EXPECT_EQ(record.getType(), 1073741824.0f);
  EXPECT_EQ(record.getSize(), esift_length);
}

TEST_F(ESiftTest, UnsetAngleIsDescribedUpright) {
  FeatureDescriptor unset, upright, turned;
  unset.setAngle(angle_unset);
  upright.setAngle(0);
  turned.setAngle(1.0f);
  computeESift(nullptr, nullptr, &magnitude_, &orientation_, &unset);
  computeESift(nullptr, nullptr, &magnitude_, &orientation_, &upright);
  computeESift(nullptr, nullptr, &magnitude_, &orientation_, &turned);
  int differences = 0;
  for (int i = 0; i < esift_length; ++i) {
    EXPECT_EQ(unset.vec[i], upright.vec[i]);
    differences += turned.vec[i] != upright.vec[i];
  }
  EXPECT_GT(differences, 0);
}

TEST_F(ESiftTest, PatchFormIsTheProjectedSixBinHistogram) {
  // The histogram written out: 6-bin KeySample at angle 0, mean absolute value 1.
  std::vector<float> histogram(esift_length, 0.0f);
  KeySample(histogram.data(), &magnitude_, &orientation_, 0, esift_ori_bins, sift_index_size,
            sift_range);
  NormalizeEVect(histogram.data(), esift_length, 1);
  FeatureDescriptor unprojected, record;
  computeESiftHistogram(&patch_, &unprojected);
  for (int i = 0; i < esift_length; ++i) ASSERT_EQ(unprojected.vec[i], histogram[i]) << i;

  computeESift(&patch_, &record);
  ASSERT_EQ(record.getSize(), esift_length);
  for (int k = 0; k < esift_length; ++k) {
    float p = 0;
    for (int j = 0; j < esift_length; ++j) {
      p += (histogram[j] - esift_pca_avg[j]) * esift_pca_base[k * esift_length + j];
    }
    ASSERT_EQ(record.vec[k], p) << k;
  }
}

}  // namespace
}  // namespace regdesc
