/*
 * Tests the descriptor at two levels: KeySample on single hand-placed points whose votes can be
 * worked out, and computeSift on pieces built point by point. The pieces go through histAngle
 * first, because computeSift reads the centred positions, scale and angle that it sets. A piece
 * without extent shows the failure path, where the record must stay empty.
 */
#include <regdesc/segments/segment_descriptor.h>

#include <gtest/gtest.h>

#include <cmath>

#include <regdesc/segments/segment_summary.h>

namespace regdesc {
namespace {

constexpr float pi_f = 3.1415927f;

TEST(KeySample, CentrePointSharesFourCellsOfItsBin) {
  // Grid centre c0 = 1.5: the point sits between cells 1 and 2 in both directions.
  float vec[segment_length] = {};
  ASSERT_TRUE(KeySample(vec, {0}, {0}, {4.0f}, {0.0f}, 0.0f, 5.0f, 6, 4, pi_f));
  float total = 0;
  for (float v : vec) total += v;
  EXPECT_EQ(total, 4.0f);
  // Half a cell from each neighbour gives weights 0.5 * 0.5, so each of the four cells gets 4 *
  // 0.25 = 1. Cells are row-major with six bins each: row 1, column 1, bin 0 is index 30.
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(vec[(r * 4 + c) * 6], 1.0f) << r << c;
}

TEST(KeySample, ZeroScaleCannotBeDescribed) {
  float vec[segment_length] = {};
  EXPECT_FALSE(KeySample(vec, {0}, {0}, {4.0f}, {0.0f}, 0.0f, 0.0f, 6, 4, pi_f));
  EXPECT_FALSE(KeySample(vec, {0}, {0}, {4.0f}, {0.0f}, 0.0f, NAN, 6, 4, pi_f));
  for (float v : vec) EXPECT_EQ(v, 0.0f);
}

// A summarised piece: a line through the origin at 30 degrees with per-point angles.
void slantedPiece(Segment& seg, float flipped) {
  for (int i = 0; i < 25; ++i) {
    // Every third point, 9 of 25, is turned by flipped; the other 16 keep their direction.
    const float a = 0.5f + 0.01f * static_cast<float>(i) + (i % 3 == 0 ? flipped : 0.0f);
    seg.addPoint(10 + i, 20 + i / 2, a, 1.0f + static_cast<float>(i % 4));
  }
  ASSERT_TRUE(histAngle(&seg, 20));
}

TEST(ComputeSegmentSift, OppositeDirectionsFallIntoOneBin) {
  Segment same, opposite;
  slantedPiece(same, 0.0f);
  slantedPiece(opposite, pi_f);
  // The dominant direction comes from the majority of points: equal in both pieces.
  opposite.angle = same.angle;
  FeatureDescriptor a, b;
  ASSERT_TRUE(computeSift(&same, &a));
  ASSERT_TRUE(computeSift(&opposite, &b));
  // The turned angles wrap back by pi to the same bins, but rounding may move a quantised value by
  // one step.
  for (int i = 0; i < segment_length; ++i) EXPECT_NEAR(a.vec[i], b.vec[i], 1.0f) << i;
}

TEST(ComputeSegmentSift, WritesAQuantisedRecordOfThePiece) {
  Segment seg;
  slantedPiece(seg, 0.0f);
  FeatureDescriptor fd;
  ASSERT_TRUE(computeSift(&seg, &fd));
  EXPECT_EQ(fd.getSize(), 96);
  float total = 0;
  for (int i = 0; i < 96; ++i) {
    EXPECT_EQ(fd.vec[i], std::floor(fd.vec[i]));
    EXPECT_GE(fd.vec[i], 0.0f);
    EXPECT_LE(fd.vec[i], 255.0f);
    total += fd.vec[i];
  }
  EXPECT_GT(total, 0.0f);
  EXPECT_EQ(fd.getX(), static_cast<float>(seg.cx));
  EXPECT_EQ(fd.getY(), static_cast<float>(seg.cy));
  EXPECT_EQ(fd.getScale(), seg.scale);
  EXPECT_EQ(fd.getAngle(), seg.angle);
  EXPECT_EQ(fd.getType(), 526336.0f);
}

TEST(ComputeSegmentSift, PieceOfZeroExtentYieldsNoRecord) {
  Segment seg;
  seg.addPoint(4, 4, 1.0f, 1.0f);
  // A single point can be summarised, but its covariance is zero and so is its scale.
  ASSERT_TRUE(histAngle(&seg, 20));
  EXPECT_EQ(seg.scale, 0.0f);
  FeatureDescriptor fd;
  EXPECT_FALSE(computeSift(&seg, &fd));
  // Still null because computeSift gives up before it allocates the vector.
  EXPECT_EQ(fd.vec, nullptr);
}

}  // namespace
}  // namespace regdesc
