#include <regdesc/evaluation/homography_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>

namespace regdesc {
namespace {

// A translation by (3, 4) is 5 px off at every corner; a scale about the origin by 1.01
// on a 101 x 201 image moves the corners by 0, 1, 2 and sqrt(5) px.
TEST(MeanCornerError, AveragesTheCornerDistances) {
  Homography truth, shifted, scaled;
  shifted.h[0][2] = 3, shifted.h[1][2] = 4;
  scaled.h[0][0] = scaled.h[1][1] = 1.01;
  double error = -1;
  std::string message;
  ASSERT_TRUE(meanCornerError(shifted, truth, {101, 201}, error, message));
  EXPECT_DOUBLE_EQ(error, 5);
  ASSERT_TRUE(meanCornerError(scaled, truth, {101, 201}, error, message));
  EXPECT_NEAR(error, (0 + 1 + 2 + std::sqrt(5.0)) / 4, 1e-12);
  ASSERT_TRUE(meanCornerError(truth, truth, {101, 201}, error, message));
  EXPECT_EQ(error, 0);
}

TEST(MeanCornerError, RefusesCornersAtInfinityAndEmptyImages) {
  Homography truth, horizon;
  horizon.h[2][0] = -0.01;  // w = 1 - 0.01 x: the line at infinity crosses x = 100
  double error = 0;
  std::string message;
  EXPECT_FALSE(meanCornerError(horizon, truth, {200, 100}, error, message));
  EXPECT_EQ(message, "the estimated homography maps a corner of image 1 to infinity or behind the camera");
  EXPECT_FALSE(meanCornerError(truth, horizon, {200, 100}, error, message));
  EXPECT_FALSE(meanCornerError(truth, truth, {0, 100}, error, message));
}

TEST(ShareWithin, CountsErrorsAtMostTheThreshold) {
  EXPECT_EQ(shareWithin({0.5, 1.0, 2.9, 3.1}, 1), 0.5);
  EXPECT_EQ(shareWithin({0.5, 1.0, 2.9, 3.1}, 3), 0.75);
  EXPECT_EQ(shareWithin({}, 3), 0);
}

}  // namespace
}  // namespace regdesc
