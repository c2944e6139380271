#include <regdesc/descriptors/spin_image.h>

#include <gtest/gtest.h>

#include <regdesc/descriptors/patch_mask.h>

namespace regdesc {
namespace {

// patch_mask is process-wide: every test leaves it as it found it (all ones).
class SpinImageTest : public testing::Test {
 protected:
  void TearDown() override { patch_mask->set(1.0f); }

  // Counts only the pixel at (row, column).
  static void maskOnly(int row, int column) {
    patch_mask->set(0.0f);
    patch_mask->floatGray[row][column] = 1.0f;
  }

  static void expectRing(const FeatureDescriptor& record, int ring, const float (&bins)[10]) {
    for (int b = 0; b < spin_intensity_bins; ++b) {
      EXPECT_EQ(record.vec[ring * spin_intensity_bins + b], bins[b]) << "ring " << ring << " bin " << b;
    }
  }
};

constexpr float empty_ring[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Value 128 is intensity coordinate 5 exactly: every counted pixel adds to bin 5 only.
// Row 20 and column 20 are never visited, so they cannot change the result; the disc
// mask of initPatchMask(21) counts the same pixels as the all-ones mask.
TEST_F(SpinImageTest, ConstantMidGreyFillsBinFiveOfEveryRing) {
  const float bin_five[10] = {0, 0, 0, 0, 0, 512, 0, 0, 0, 0};
  for (const bool disc : {false, true}) {
    SCOPED_TRACE(disc ? "disc mask" : "all-ones mask");
    if (disc) initPatchMask(21);
    ImageContent patch(21, 21, "float", 128.0f);
    for (int t = 0; t < 21; ++t) patch.floatGray[20][t] = patch.floatGray[t][20] = 250.0f;
    FeatureDescriptor record;
    record.setType(5.0f);
    computeSpin(&patch, &record);
    ASSERT_EQ(record.getSize(), spin_length);
    for (int ring = 0; ring < spin_rings; ++ring) expectRing(record, ring, bin_five);
    EXPECT_EQ(record.getType(), 5.0f);
  }
}

// The centre pixel alone: value 100 is intensity 3.90625, shared 0.09375 / 0.90625
// between bins 3 and 4 of ring 0, scaled to 48 and 464. The other rings receive
// nothing and stay 0.
TEST_F(SpinImageTest, CentrePixelFillsRingZeroOnly) {
  maskOnly(10, 10);
  ImageContent patch(21, 21, "float", 100.0f);
  FeatureDescriptor record;
  computeSpin(&patch, &record);
  ASSERT_EQ(record.getSize(), spin_length);
  const float ring_zero[10] = {0, 0, 0, 48, 464, 0, 0, 0, 0, 0};
  expectRing(record, 0, ring_zero);
  for (int ring = 1; ring < spin_rings; ++ring) expectRing(record, ring, empty_ring);
}

// Distance 8 is ring coordinate 4 exactly; distance 5 (offsets 3, 4) is 2.5, shared
// equally between rings 2 and 3; distance 10 lies beyond the last ring.
TEST_F(SpinImageTest, DistanceDecidesTheRings) {
  const float bin_five[10] = {0, 0, 0, 0, 0, 512, 0, 0, 0, 0};
  struct Case { const char* name; int row, column; bool rings[5]; };
  const Case cases[] = {{"distance_8", 10, 18, {false, false, false, false, true}},
                        {"distance_5", 13, 14, {false, false, true, true, false}},
                        {"distance_10", 0, 10, {false, false, false, false, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    maskOnly(c.row, c.column);
    ImageContent patch(21, 21, "float", 128.0f);
    FeatureDescriptor record;
    computeSpin(&patch, &record);
    for (int ring = 0; ring < spin_rings; ++ring) expectRing(record, ring, c.rings[ring] ? bin_five : empty_ring);
  }
}

// Values from 256 up, or at -25.6 and below, fall outside the bins and are skipped; a
// value just below 0 still counts in bin 0, with a negative share for bin 1.
TEST_F(SpinImageTest, IntensityRangeOfTheBins) {
  struct Case { const char* name; float value; float bins[10]; };
  const Case cases[] = {{"top", 255.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 512}},
                        {"too_bright", 256.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                        {"too_dark", -25.6f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                        {"slightly_negative", -12.8f, {768, -256, 0, 0, 0, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    maskOnly(10, 10);
    ImageContent patch(21, 21, "float", c.value);
    FeatureDescriptor record;
    computeSpin(&patch, &record);
    expectRing(record, 0, c.bins);
  }
}

TEST_F(SpinImageTest, EntriesAreWholeNumbersAndRingsAddUpToAbout512) {
  ImageContent patch(21, 21, "float", 0.0f);
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 21; ++c) patch.floatGray[r][c] = static_cast<float>((r * 37 + c * 11) % 256);
  FeatureDescriptor record;
  computeSpin(&patch, &record);
  for (int ring = 0; ring < spin_rings; ++ring) {
    float sum = 0;
    for (int b = 0; b < spin_intensity_bins; ++b) {
      const float e = record.vec[ring * spin_intensity_bins + b];
      EXPECT_EQ(e, static_cast<float>(static_cast<int>(e)));
      EXPECT_GE(e, 0.0f);
      sum += e;
    }
    EXPECT_LE(sum, 512.0f) << ring;  // truncation only lowers it
    EXPECT_GT(sum, 512.0f - spin_intensity_bins) << ring;
  }
}

TEST_F(SpinImageTest, RejectsPatchesOutsideTheMaskOrTooSmall) {
  struct Case { const char* name; unsigned rows, columns; const char* kind; };
  const Case cases[] = {{"small", 19, 21, "float"}, {"large", 21, 22, "float"}, {"bytes", 21, 21, "uchar"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent patch(c.rows, c.columns, c.kind, 128.0f);
    FeatureDescriptor record;
    testing::internal::CaptureStdout();
    computeSpin(&patch, &record);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "computeSpin: needs a float patch of 20 x 20 to 21 x 21\n");
    ASSERT_EQ(record.getSize(), spin_length);
    for (int i = 0; i < spin_length; ++i) EXPECT_EQ(record.vec[i], 0.0f);
  }
}

TEST_F(SpinImageTest, TwentySquarePatchIsEnough) {
  ImageContent patch(20, 20, "float", 128.0f);
  FeatureDescriptor record;
  computeSpin(&patch, &record);
  EXPECT_EQ(record.vec[5], 512.0f);
  EXPECT_EQ(record.vec[45], 512.0f);
}

}  // namespace
}  // namespace regdesc
