/*
 * Checks symmetricSift on records whose contents make every move visible. fillRecord gives
 * descriptor element i the value i, so after mirroring a value names the element it came from, and
 * it sets a position, shape and two angles whose mirrored values are easy to work out. The tests
 * then call symmetricSift once or twice with width 100 and look at one aspect each: cell and bin
 * order, position and shape, angle wrapping, or values that must stay. The last test captures
 * standard output, because a descriptor that is too short is reported there and not through a
 * return value.
 */
#include <regdesc/descriptors/symmetric_sift.h>

#include <gtest/gtest.h>

#include <cmath>

#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {
namespace {

// A record whose descriptor value i is i, with a position, shape and angles.
void fillRecord(FeatureDescriptor& record, int length, float type) {
  record.allocVec(length);
  for (int i = 0; i < length; ++i) record.vec[i] = static_cast<float>(i);
  record.setType(type);
  record.setX(30.0f);
  record.setY(12.0f);
  record.setMi(1.5f, 0.25f, -0.5f, 0.75f);
  record.setAngle(0.6f);
  // Mirroring -2 gives pi + 2 = 5.14, which wraps to -1.14; a second mirroring gives 4.28, which
  // wraps back to -2. This slot therefore goes through the wrap in both directions.
  record.par[34] = -2.0f;
}

// New element -> old element, with value i at element i: cell rows flip, bin 0 stays,
// bin k takes bin b - k.
TEST(SymmetricSift, MovesCellsAndBins) {
  // An element index is (row * 4 + column) * bins + bin. With 8 bins, 99 is 12 * 8 + 3, so cell
  // (3,0) bin 3; with 6 bins, 77 is 12 * 6 + 5, so cell (3,0) bin 5.
  struct Case { const char* name; float type; int element; float expectedOld; };
  const Case cases[] = {
      {"sift_bin5_to_99", static_cast<float>(DSIFT), 99, 5},   // old cell (0,0) bin 5 -> (3,0) bin 3
      {"sift_bin0_stays", static_cast<float>(DSIFT), 96, 0},   // (0,0) bin 0 -> (3,0) bin 0
      {"sift_last", static_cast<float>(DSIFT), 25, 127},       // (3,3) bin 7 -> (0,3) bin 1
      {"segment_six_bins", static_cast<float>(DSIFT | DSEGMENT), 77, 1},  // (0,0) bin 1 -> (3,0) bin 5
      {"segment_last", static_cast<float>(DSIFT | DSEGMENT), 19, 95},     // (3,3) bin 5 -> (0,3) bin 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeatureDescriptor record;
    fillRecord(record, sift_length, c.type);
    symmetricSift(&record, 100.0f);
    EXPECT_EQ(record.vec[c.element], c.expectedOld);
  }
}

TEST(SymmetricSift, MirrorsPositionAndShape) {
  FeatureDescriptor record;
  fillRecord(record, sift_length, static_cast<float>(DSIFT));
  symmetricSift(&record, 100.0f);
  EXPECT_EQ(record.getX(), 70.0f);
  EXPECT_EQ(record.getY(), 12.0f);
  EXPECT_EQ(record.getMi11(), 1.5f);
  EXPECT_EQ(record.getMi12(), -0.25f);
  EXPECT_EQ(record.getMi21(), 0.5f);
  EXPECT_EQ(record.getMi22(), 0.75f);
  EXPECT_EQ(record.par[35], 1.0f);
}

// The flag in slot 35 does not stop a second mirroring. The type is not modified, so both calls
// use the same bin count and the moves cancel out.
TEST(SymmetricSift, AppliedTwiceRestoresTheRecord) {
  for (const float type : {static_cast<float>(DSIFT | 5), static_cast<float>(DSIFT | DSEGMENT)}) {
    SCOPED_TRACE(type);
    FeatureDescriptor record;
    fillRecord(record, sift_length, type);
    symmetricSift(&record, 100.0f);
    symmetricSift(&record, 100.0f);
    // With six bins only the first 96 values move; the remaining ones must come through both calls
    // untouched.
    for (int i = 0; i < sift_length; ++i) EXPECT_EQ(record.vec[i], static_cast<float>(i)) << i;
    EXPECT_EQ(record.getX(), 30.0f);
    EXPECT_EQ(record.getMi12(), 0.25f);
    EXPECT_EQ(record.getMi21(), -0.5f);
    // The angles get a tolerance because pi - angle is rounded to float on each call; 100 - (100 -
    // 30) is exact.
    EXPECT_NEAR(record.getAngle(), 0.6f, 1e-6f);
    EXPECT_NEAR(record.par[34], -2.0f, 1e-6f);
    EXPECT_EQ(record.getType(), type);
  }
}

// pi - angle in float, wrapped in double: pi/2 stays, -pi/2 goes round to about -pi/2,
// and 0 gives float(pi), which lies above pi and wraps to about -pi.
TEST(SymmetricSift, WrapsTheMirroredAngle) {
  const float half_pi = static_cast<float>(3.14159265358979323846 / 2);
  const float pi_float = 2 * half_pi;
  // This sum is rounded to float just as mirrorAngle rounds pi - angle, so the expected value can
  // be compared exactly.
  const float three_half_pi = pi_float + half_pi;
  struct Case { const char* name; float angle; float expected; };
  const Case cases[] = {
      {"half_pi", half_pi, half_pi},
      {"minus_half_pi", -half_pi, static_cast<float>(three_half_pi - symmetric_sift_turn)},
      {"zero", 0.0f, -3.1415925f},
      {"pi", pi_float, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeatureDescriptor record;
    fillRecord(record, sift_length, static_cast<float>(DSIFT));
    record.setAngle(c.angle);
    symmetricSift(&record, 100.0f);
    EXPECT_EQ(record.getAngle(), c.expected);
  }
  // Ties the computed expectation above to a plain number, so that it is not checked only against
  // its own formula.
  EXPECT_NEAR(static_cast<float>(three_half_pi - symmetric_sift_turn), -half_pi, 2e-7f);
}

// Angles many turns away come back into [-pi, pi] as well (without a long loop).
TEST(SymmetricSift, WrapsFarOffAngles) {
  // All three lie beyond 64 turns (about 402), so they take the fmod path. At 1e30 subtracting one
  // turn would not even change a double, and a plain loop would never end.
  for (const float angle : {1000.0f, -1e7f, 1e30f}) {
    SCOPED_TRACE(angle);
    FeatureDescriptor record;
    fillRecord(record, sift_length, static_cast<float>(DSIFT));
    record.setAngle(angle);
    symmetricSift(&record, 100.0f);
    // The limits are pi rounded to float, slightly above pi, since a wrapped double close to pi
    // may round up to it.
    EXPECT_GE(record.getAngle(), -3.1415927f);
    EXPECT_LE(record.getAngle(), 3.1415927f);
  }
}

TEST(SymmetricSift, KeepsValuesBehindTheGrid) {
  FeatureDescriptor record;
  fillRecord(record, sift_length + 3, static_cast<float>(DSIFT));
  symmetricSift(&record, 100.0f);
  EXPECT_EQ(record.getSize(), sift_length + 3);
  for (int i = sift_length; i < sift_length + 3; ++i) EXPECT_EQ(record.vec[i], static_cast<float>(i));
}

// pi - infinity is -infinity, and adding turns never brings that above -pi, so it has to be
// returned before the loops. The sign flips, hence the check for infinity of either sign.
TEST(SymmetricSift, NonFiniteAngleDoesNotHang) {
  FeatureDescriptor record;
  fillRecord(record, sift_length, static_cast<float>(DSIFT));
  record.setAngle(INFINITY);
  symmetricSift(&record, 100.0f);
  EXPECT_TRUE(std::isinf(record.getAngle()));
}

// The size check comes before the first write, so position, angle, flag and values must all be as
// filled. The 96 values would be enough for a type with DSEGMENT, but not for plain DSIFT.
TEST(SymmetricSift, ShortDescriptorLeavesTheRecordUnchanged) {
  struct Case { const char* name; int length; float type; const char* message; };
  const Case cases[] = {
      {"empty", 0, static_cast<float>(DSIFT),
       "symmetricSift: needs a descriptor of 128 values, the record holds 0; record unchanged\n"},
      {"short", 96, static_cast<float>(DSIFT),
       "symmetricSift: needs a descriptor of 128 values, the record holds 96; record unchanged\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeatureDescriptor record;
    fillRecord(record, c.length, c.type);
    testing::internal::CaptureStdout();
    symmetricSift(&record, 100.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(record.getX(), 30.0f);
    EXPECT_EQ(record.getAngle(), 0.6f);
    EXPECT_EQ(record.par[35], 0.0f);
    for (int i = 0; i < c.length; ++i) EXPECT_EQ(record.vec[i], static_cast<float>(i));
  }
}

}  // namespace
}  // namespace regdesc
