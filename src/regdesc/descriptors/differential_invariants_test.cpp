#include <regdesc/descriptors/differential_invariants.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <regdesc/descriptors/koen_base.h>
#include <regdesc/descriptors/local_jets.h>

namespace regdesc {
namespace {

// Jet order: X, Y, XX, XY, YY, XXX, XXY, XYY, YYY, XXXX, XXXY, XXYY, XYYY, YYYY.
enum Jet { X, Y, XX, XY, YY, XXX, XXY, XYY, YYY, XXXX, XXXY, XXYY, XYYY, YYYY };

// With the gradient along x (Lx = 1, Ly = 0), W = 1 and the invariants reduce to single
// derivatives.
TEST(KoenInvariants, GradientAlongXReducesToSingleDerivatives) {
  const float jet[local_jet_length] = {1.0f,  0.0f,  0.25f, -0.5f, 0.75f, 1.5f,  -2.0f,
                                       2.5f,  -3.0f, 3.5f,  -4.0f, 4.5f,  -5.0f, 5.5f};
  float K[differential_invariant_count];
  koenInvariants(jet, K);
  EXPECT_EQ(K[0], 1.0f);
  EXPECT_EQ(K[1], jet[XX] + jet[YY]);
  EXPECT_EQ(K[2], jet[XX]);
  EXPECT_EQ(K[3], jet[XX] * jet[XX] + 2 * jet[XY] * jet[XY] + jet[YY] * jet[YY]);
  EXPECT_EQ(K[4], -jet[YYY]);
  EXPECT_EQ(K[5], jet[XYY]);
  EXPECT_EQ(K[6], -jet[XXY]);
  EXPECT_EQ(K[7], jet[XXX]);
  EXPECT_EQ(K[8], -jet[XY]);
  EXPECT_EQ(K[9], jet[YY]);
  EXPECT_EQ(K[10], jet[YYYY]);
  EXPECT_EQ(K[11], jet[XXXX]);
}

// The invariants do not depend on the gradient's direction: the jet of a pattern turned
// by a quarter turn (x -> y, y -> -x) has the same invariants.
TEST(KoenInvariants, AQuarterTurnOfTheJetKeepsThem) {
  const float jet[local_jet_length] = {0.8f, -0.3f, 0.25f, -0.5f, 0.75f, 1.5f, -2.0f,
                                       2.5f, -3.0f, 3.5f,  -4.0f, 4.5f,  -5.0f, 5.5f};
  // A derivative with a x-factors and b y-factors gains the sign (-1)^b and swaps a, b.
  const float turned[local_jet_length] = {
      -jet[Y],    jet[X],     jet[YY],   -jet[XY],   jet[XX],    -jet[YYY],  jet[XYY],
      -jet[XXY],  jet[XXX],   jet[YYYY], -jet[XYYY], jet[XXYY], -jet[XXXY], jet[XXXX]};
  float K[differential_invariant_count], turnedK[differential_invariant_count];
  koenInvariants(jet, K);
  koenInvariants(turned, turnedK);
  for (int k = 0; k < differential_invariant_count; ++k) {
    EXPECT_NEAR(turnedK[k], K[k], 1e-5f * (1 + std::fabs(K[k]))) << "K" << k;
  }
}

TEST(KoenInvariants, FlatGradientGivesZerosNotNonNumbers) {
  const float jet[local_jet_length] = {0.0f, 0.0f, 0.25f, -0.5f, 0.75f, 1.5f, -2.0f,
                                       2.5f, -3.0f, 3.5f, -4.0f, 4.5f, -5.0f, 5.5f};
  float K[differential_invariant_count];
  koenInvariants(jet, K);
  EXPECT_EQ(K[0], 0.0f);
  EXPECT_EQ(K[1], 1.0f);
  EXPECT_EQ(K[2], 0.0f);
  EXPECT_EQ(K[3], 0.25f * 0.25f + 2 * 0.5f * 0.5f + 0.75f * 0.75f);
  for (int k = 4; k < differential_invariant_count; ++k) EXPECT_EQ(K[k], 0.0f) << "K" << k;
}

// A gradient whose square overflows makes K0 infinite and the quotients inf / inf: all
// such invariants become 0; the finite ones stay.
TEST(KoenInvariants, OverflowingInvariantsBecomeZero) {
  const float jet[local_jet_length] = {1e20f, 0.0f, 0.25f, 0.0f, 0.0f, 1.0f, 0.0f,
                                       0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 0.0f};
  float K[differential_invariant_count];
  koenInvariants(jet, K);
  for (int k = 0; k < differential_invariant_count; ++k) {
    EXPECT_TRUE(std::isfinite(K[k])) << "K" << k;
  }
  EXPECT_EQ(K[0], 0.0f);
  EXPECT_EQ(K[1], 0.25f);
  EXPECT_EQ(K[7], 0.0f);
}

ImageContent* randomPatch(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(0.0f, 255.0f);
  ImageContent* patch = new ImageContent(21, 21, "float", 0.0f);
  for (unsigned i = 0; i < patch->size; ++i) patch->floatGray[0][i] = value(random);
  return patch;
}

TEST(ComputeKoen, WeightsTheInvariantsOfThePatchJet) {
  ImageContent* patch = randomPatch(11);
  FeatureDescriptor jet, record;
  computeJLA(patch, &jet);
  record.setType(5.0f);
  computeKoen(patch, &record);
  ASSERT_EQ(record.getSize(), differential_invariant_count);
  float K[differential_invariant_count];
  koenInvariants(jet.vec, K);
  for (int k = 0; k < differential_invariant_count; ++k) EXPECT_EQ(record.vec[k], K[k] * koen_base[k]) << k;
  EXPECT_EQ(record.getType(), 5.0f);
  delete patch;
}

// Turning the patch by a quarter about its centre pixel turns its jet (the kernels are
// centred on that pixel), so the invariants stay. A pairing that put the kernel centre
// anywhere else would see a different part of the pattern.
TEST(ComputeKoen, QuarterTurnOfThePatchKeepsTheDescriptor) {
  ImageContent* patch = randomPatch(12);
  ImageContent turned(21, 21, "float", 0.0f);
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 21; ++c) turned.floatGray[c][20 - r] = patch->floatGray[r][c];
  FeatureDescriptor original, rotated;
  computeKoen(patch, &original);
  computeKoen(&turned, &rotated);
  for (int k = 0; k < differential_invariant_count; ++k) {
    EXPECT_NEAR(rotated.vec[k], original.vec[k], 1e-3f * (1 + std::fabs(original.vec[k]))) << "K" << k;
  }
  delete patch;
}

TEST(ComputeKoen, ZeroPatchGivesTwelveZeros) {
  ImageContent patch(21, 21, "float", 0.0f);
  FeatureDescriptor record;
  computeKoen(&patch, &record);
  ASSERT_EQ(record.getSize(), differential_invariant_count);
  for (int k = 0; k < differential_invariant_count; ++k) EXPECT_EQ(record.vec[k], 0.0f) << k;
}

TEST(ComputeKoen, RejectedPatchGivesZerosAndOneLine) {
  ImageContent patch(21, 21, "uchar", 5.0f);
  FeatureDescriptor record;
  testing::internal::CaptureStdout();
  computeKoen(&patch, &record);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "computeKoen: needs a float patch of at least 21 x 21\n");
  ASSERT_EQ(record.getSize(), differential_invariant_count);
  for (int k = 0; k < differential_invariant_count; ++k) EXPECT_EQ(record.vec[k], 0.0f);
}

}  // namespace
}  // namespace regdesc
