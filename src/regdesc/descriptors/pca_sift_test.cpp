#include <regdesc/descriptors/pca_sift.h>

#include <gtest/gtest.h>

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
  for (int i = 0; i < pca_sift_used; i += 2) {
    ASSERT_EQ(record.vec[i], 6.0f / divisor) << i;
    ASSERT_EQ(record.vec[i + 1], 2.0f / divisor) << i;
  }
  for (int i = pca_sift_used; i < pca_sift_vector_length; ++i) ASSERT_EQ(record.vec[i], 0.0f);
}

TEST(ComputePcaSift, FlatPatchGivesMinusTheProjectedMean) {
  ImageContent patch(21, 21, "float", 128.0f);
  FeatureDescriptor record;
  record.setType(static_cast<float>(DHESSIAN));
  computePcaSift(&patch, &record);
  ASSERT_EQ(record.getSize(), pca_sift_length);
  for (int c = 0; c < pca_sift_length; ++c) {
    float p = 0;
    for (int j = 0; j < pca_sift_vector_length; ++j) {
      p += (0.0f - avgs[j]) * eigs[c * pca_sift_vector_length + j];
    }
    EXPECT_EQ(record.vec[c], p) << c;
  }
  EXPECT_EQ(record.getType(), static_cast<float>(DPCA | DHESSIAN));
}

TEST(ComputePcaSift, OtherPatchSizesGiveZerosAndOneLine) {
  for (const unsigned side : {5u, 41u}) {
    SCOPED_TRACE(side);
    ImageContent patch(side, side, "float", 3.0f);
    FeatureDescriptor record;
    ::testing::internal::CaptureStdout();
    computePcaSift(&patch, &record);
    const std::string message = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    ASSERT_EQ(record.getSize(), pca_sift_length);
    for (int c = 0; c < pca_sift_length; ++c) EXPECT_EQ(record.vec[c], 0.0f);
  }
}

}  // namespace
}  // namespace regdesc
