/*
 * Checks both forms of the shape context descriptor on synthetic patches. The patch form is
 * compared with its own two stages, the edge histogram and then the projection with sc_pca_avg and
 * sc_pca_base, and must give zeros for a patch larger than the mask. The four-image form is
 * checked for its length, quantised range, type bit and treatment of an unset angle. The tests use
 * the overloads without a mask argument, so they depend on the patch_mask that the fixture
 * prepares.
 */
#include <regdesc/descriptors/shape_context.h>

#include <gtest/gtest.h>

#include <string>

#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

// Sets the Gaussian disc on this thread's patch_mask before each test and puts the ones back
// afterwards, since other tests on the same thread expect a mask of ones.
class ShapeContextTest : public ::testing::Test {
 protected:
  void SetUp() override { initPatchMask(21); }
  void TearDown() override { patch_mask->set(1.0f); }
};

TEST_F(ShapeContextTest, EdgeFreePatchGivesMinusTheProjectedMean) {
  // A constant patch has no gradient and so no edges: the histogram is zero, and only the
  // subtracted mean is left to project.
  ImageContent flat(21, 21, "float", 128.0f);
  FeatureDescriptor record;
  record.setType(static_cast<float>(DHESSIAN));
  computeShape(&flat, &record);
  ASSERT_EQ(record.getSize(), shape_length);
  for (int k = 0; k < shape_length; ++k) {
    // Accumulated in float and in index order, as the comparison below allows no rounding
    // difference.
    float p = 0;
    for (int j = 0; j < shape_histogram_length; ++j)
      p += (0.0f - sc_pca_avg[j]) * sc_pca_base[k * shape_histogram_length + j];
    EXPECT_EQ(record.vec[k], p) << k;
  }
  EXPECT_EQ(record.getType(), static_cast<float>(DSHAPE | DHESSIAN));
}

TEST_F(ShapeContextTest, EdgesFillTheHistogram) {
  // A bright square: its outline is an edge in four directions.
  ImageContent patch(21, 21, "float");
  // The square covers rows and columns 6 to 14, which is 9 x 9 pixels centred on (10, 10), with a
  // step of 150 at its outline.
  test::fillImage(patch, [](int r, int c) { return (r > 5 && r < 15 && c > 5 && c < 15) ? 200.0f : 50.0f; });
  FeatureDescriptor histogram;
  computeShapeHistogram(&patch, &histogram);
  ASSERT_EQ(histogram.getSize(), shape_histogram_length);
  float sum = 0;
  for (int i = 0; i < shape_histogram_length; ++i) sum += histogram.vec[i];
  EXPECT_GT(sum, 0);
  FeatureDescriptor projected;
  computeShape(&patch, &projected);
  FeatureDescriptor expected;
  // Projection overwrites a record's values, so it runs on a copy of the histogram.
  expected.copy(&histogram);
  expected.pca(shape_length, sc_pca_avg, sc_pca_base);
  for (int k = 0; k < shape_length; ++k) EXPECT_EQ(projected.vec[k], expected.vec[k]);
}

TEST_F(ShapeContextTest, LargerPatchGivesZerosAndOneLine) {
  ImageContent patch(25, 25, "float");
  test::fillImage(patch, [](int r, int c) { return test::pattern(r, c); });
  FeatureDescriptor record;
  ::testing::internal::CaptureStdout();
  computeShape(&patch, &record);
  const std::string message = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
  ASSERT_EQ(record.getSize(), shape_length);
  // Exact zeros show that the projection was skipped; a projected zero histogram would give the
  // values of the edge-free test.
  for (int k = 0; k < shape_length; ++k) EXPECT_EQ(record.vec[k], 0.0f);
}

TEST_F(ShapeContextTest, FourImageFormIsANormalisedLogPolarHistogram) {
  ImageContent patch(21, 21, "float");
  test::fillImage(patch, [](int r, int c) { return (r > 5 && r < 15 && c > 5 && c < 15) ? 200.0f : 50.0f; });
  ImageContent gx(21, 21, "float"), gy(21, 21, "float"), magnitude(21, 21, "float"),
      orientation(21, 21, "float");
  gradAngle(&patch, &gx, &gy, &magnitude, &orientation);
  FeatureDescriptor unset, upright;
  // The unset angle lies outside [-pi, pi], so computeShape falls back to 0 and both records must
  // agree value for value.
  unset.setAngle(angle_unset);
  upright.setAngle(0);
  computeShape(&gx, &gy, &magnitude, &orientation, &unset);
  computeShape(&gx, &gy, &magnitude, &orientation, &upright);
  ASSERT_EQ(unset.getSize(), shape_log_polar_length);
  float sum = 0;
  for (int i = 0; i < shape_log_polar_length; ++i) {
    EXPECT_EQ(unset.vec[i], upright.vec[i]);
    EXPECT_EQ(unset.vec[i], std::floor(unset.vec[i]));  // quantised like SIFT
    EXPECT_LE(unset.vec[i], 255.0f);
    sum += unset.vec[i];
  }
  EXPECT_GT(sum, 0);
  // The type is a float holding bit flags, so it is converted before the bit test.
  EXPECT_EQ(static_cast<unsigned>(unset.getType()) & DSHAPE, DSHAPE);
}

}  // namespace
}  // namespace regdesc
