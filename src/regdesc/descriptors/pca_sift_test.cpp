/*
 * Checks PCA-SIFT at both of its stages: the gradient vector against values worked out by hand,
 * and the 36 projected values against a projection summed directly from avgs and eigs. Synthetic
 * patches are filled from a function of row and column, described into a fresh record and read
 * back through its vec. The remaining cases feed non-finite samples and refused patch sizes, where
 * the record must still end up with 36 finite values.
 */
#include <regdesc/descriptors/pca_sift.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <regdesc/descriptors/type_codes.h>
#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

TEST(ComputePcaSiftGradients, InterleavesTheInteriorDifferencesThenZeros) {
  // Value 3 c + r: horizontal differences 6, vertical 2, everywhere in the interior.
  ImageContent patch(21, 21, "float");
  test::fillImage(patch, [](int r, int c) { return static_cast<float>(3 * c + r); });
  FeatureDescriptor record;
  computePcaSiftGradients(&patch, &record);
  ASSERT_EQ(record.getSize(), pca_sift_vector_length);
  // Mean absolute value over 3042 entries: 361 * (6 + 2) / 3042.
  const float divisor = (361.0f * 8.0f) / pca_sift_vector_length;
  // The divisor is 2888 / 3042, about 0.949, so the entries alternate between about 6.32 and 2.11.
  // The zero tail counts in the mean, hence 3042 and not 722 below the fraction.
  for (int i = 0; i < pca_sift_used; i += 2) {
    ASSERT_EQ(record.vec[i], 6.0f / divisor) << i;
    ASSERT_EQ(record.vec[i + 1], 2.0f / divisor) << i;
  }
  for (int i = pca_sift_used; i < pca_sift_vector_length; ++i) ASSERT_EQ(record.vec[i], 0.0f);
}

TEST(ComputePcaSift, FlatPatchGivesMinusTheProjectedMean) {
  ImageContent patch(21, 21, "float", 128.0f);
  FeatureDescriptor record;
  // A region kind is set beforehand to show that adding DPCA keeps it.
  record.setType(static_cast<float>(DHESSIAN));
  computePcaSift(&patch, &record);
  ASSERT_EQ(record.getSize(), pca_sift_length);
  for (int c = 0; c < pca_sift_length; ++c) {
    // Summed in float and in index order because the comparison below is exact: a double sum or
    // another order could round differently.
    float p = 0;
    for (int j = 0; j < pca_sift_vector_length; ++j) {
      p += (0.0f - avgs[j]) * eigs[c * pca_sift_vector_length + j];
    }
    EXPECT_EQ(record.vec[c], p) << c;
  }
  EXPECT_EQ(record.getType(), static_cast<float>(DPCA | DHESSIAN));
}

// One infinite or NaN pixel once turned all 36 values into NaN. A NaN pixel has no
// differences (they count as 0); an infinite one dominates its four differences.
TEST(ComputePcaSift, NonFinitePixelsGiveFiniteValues) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<float(int, int)> value;
  };
  // Gives the test pattern with one sample replaced. The inner lambda captures by value because it
  // outlives the arguments of this call.
  const auto with = [](int row, int column, float v) {
    return [=](int r, int c) { return r == row && c == column ? v : test::pattern(r, c); };
  };
  // Sample (1, 19) is a corner of the interior, so two differences read it instead of four. In
  // huge_finite_step the samples are finite, but -3e38 - 3e38 overflows float and the difference
  // is infinite.
  const Case cases[] = {
      {"one_infinity", with(10, 10, inf)},
      {"one_minus_infinity", with(1, 19, -inf)},
      {"one_nan", with(7, 4, NAN)},
      {"huge_finite_step", [](int, int c) { return c < 10 ? 3e38f : -3e38f; }},
      {"all_nan", [](int, int) { return NAN; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent patch(21, 21, "float");
    test::fillImage(patch, c.value);
    FeatureDescriptor record;
    computePcaSift(&patch, &record);
    ASSERT_EQ(record.getSize(), pca_sift_length);
    for (int i = 0; i < pca_sift_length; ++i) ASSERT_TRUE(std::isfinite(record.vec[i])) << i;
  }
  // A NaN pixel on the patch border is read by no difference: the values are those of
  // the patch without it.
  ImageContent clean(21, 21, "float"), spoiled(21, 21, "float");
  test::fillImage(clean, [](int r, int c) { return test::pattern(r, c); });
  // Row 0, column 0 matters here: the differences skip the four corners, while a sample such as
  // (0, 1) enters the vertical difference at (1, 1).
  test::fillImage(spoiled, with(0, 0, NAN));
  FeatureDescriptor cleanRecord, spoiledRecord;
  computePcaSift(&clean, &cleanRecord);
  computePcaSift(&spoiled, &spoiledRecord);
  for (int i = 0; i < pca_sift_length; ++i) EXPECT_EQ(spoiledRecord.vec[i], cleanRecord.vec[i]) << i;
}

TEST(ComputePcaSift, OtherPatchSizesGiveZerosAndOneLine) {
  for (const unsigned side : {5u, 41u}) {
    SCOPED_TRACE(side);
    ImageContent patch(side, side, "float", 3.0f);
    FeatureDescriptor record;
    ::testing::internal::CaptureStdout();
    computePcaSift(&patch, &record);
    const std::string message = ::testing::internal::GetCapturedStdout();
    // The size is tested in both functions, but only computePcaSiftGradients prints, so one line
    // is expected.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    ASSERT_EQ(record.getSize(), pca_sift_length);
    for (int c = 0; c < pca_sift_length; ++c) EXPECT_EQ(record.vec[c], 0.0f);
  }
}

}  // namespace
}  // namespace regdesc
