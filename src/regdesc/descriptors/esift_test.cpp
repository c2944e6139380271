#include <regdesc/descriptors/esift.h>

#include <gtest/gtest.h>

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
