#include <regdesc/descriptors/sift.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/sift_grid_sampler.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/support/simd_level.h>
#include <regdesc/testing/scoped_simd_level.h>

namespace regdesc {
namespace {

// KeySample written out plainly, one PlaceInIndex per sample: the reference that the
// optimised sampler must match bit for bit.
void referenceKeySample(float* vec, ImageContent* magnitude, ImageContent* orientation,
                        float angle) {
  const int R = static_cast<int>(magnitude->width / 2);
  const float b = static_cast<float>((sift_index_size + 1) / (2.0 * R));
  const double h = (sift_index_size - 1) / 2.0;
  const float cs = std::cos(angle), sn = std::sin(angle);
  const bool masked = magnitude->size == patch_mask->size;
  for (int dy = -R; dy <= R; ++dy) {
    for (int dx = -R; dx <= R; ++dx) {
      const float rx = static_cast<float>(b * (cs * dy - sn * dx) + h);
      const float cx = static_cast<float>(b * (cs * dx + sn * dy) + h);
      if (!(rx > -1 && rx < sift_index_size && cx > -1 && cx < sift_index_size)) continue;
      const int row = R + dy, col = R + dx;
      if (row >= static_cast<int>(magnitude->height) || col >= static_cast<int>(magnitude->width)) continue;
      float m = magnitude->floatGray[row][col];
      if (masked) m *= patch_mask->floatGray[row][col];
      float o = orientation->floatGray[row][col] - angle;
      while (o > sift_range) o -= sift_range;
      while (o < 0) o += sift_range;
      PlaceInIndex(vec, m, o, rx, cx, sift_ori_bins, sift_index_size, sift_range);
    }
  }
}

void fillRandomGradients(ImageContent& magnitude, ImageContent& orientation, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> size(0.0f, 40.0f), direction(-3.14159265f, 3.14159265f);
  for (unsigned i = 0; i < magnitude.size; ++i) {
    magnitude.floatGray[0][i] = size(random);
    orientation.floatGray[0][i] = direction(random);
  }
}

// The window KeySample lays over a centred patch, masked by patch_mask when the patch
// has its shape.
SiftWindow patchWindow(const ImageContent& magnitude, const ImageContent& orientation) {
  SiftWindow window;
  window.magnitude = magnitude.floatGray;
  window.orientation = orientation.floatGray;
  window.R = static_cast<int>(magnitude.width / 2);
  window.centreRow = window.centreColumn = window.R;
  window.dyFirst = window.dxFirst = -window.R;
  window.dyLast = std::min<int>(window.R, static_cast<int>(magnitude.height) - 1 - window.R);
  window.dxLast = std::min<int>(window.R, static_cast<int>(magnitude.width) - 1 - window.R);
  const bool masked = magnitude.width == patch_mask->width && magnitude.height == patch_mask->height;
  window.mask = masked ? patch_mask->floatGray : nullptr;
  return window;
}

// Angles outside [-pi, pi] take the general loop; the others the row sampler, with
// plain code and every vector level the processor has (SSE2, AVX2, AVX-512). Sides
// cover rows shorter than a vector, ragged last vectors and the masked 21 x 21 patch.
TEST(KeySample, MatchesPlainSamplingBitForBit) {
  struct Case { unsigned side; float angle; };
  const Case cases[] = {{19, 0.0f}, {21, 1.2f}, {20, -2.5f}, {7, 3.14159274f}, {33, -3.1415927f},
                        {2, 0.7f}, {64, 0.3f}, {9, 4.0f}, {12, -7.0f}, {41, 2.2f}, {100, -0.9f}};
  for (int l = 0; l <= static_cast<int>(processorSimdLevel()); ++l) {
    const SimdLevel level = static_cast<SimdLevel>(l);
    unsigned seed = 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "side " << c.side << " angle " << c.angle << " level " << l);
      ImageContent magnitude(c.side, c.side, "float", 0.0f), orientation(c.side, c.side, "float", 0.0f);
      fillRandomGradients(magnitude, orientation, seed++);
      std::vector<float> fast(sift_length, 0.0f), plain(sift_length, 0.0f);
      sampleSiftWindow(fast.data(), patchWindow(magnitude, orientation), c.angle, sift_ori_bins,
                       sift_index_size, sift_range, level);
      referenceKeySample(plain.data(), &magnitude, &orientation, c.angle);
      for (int i = 0; i < sift_length; ++i) EXPECT_EQ(fast[i], plain[i]) << "element " << i;
      // KeySample itself, at the default level, samples the same.
      std::vector<float> keySample(sift_length, 0.0f);
      KeySample(keySample.data(), &magnitude, &orientation, c.angle, sift_ori_bins, sift_index_size, sift_range);
      EXPECT_EQ(keySample, plain);
    }
  }
}

// Unusual samples and starting values: every level adds them exactly as the plain loop,
// bit for bit (memcmp tells -0 from +0). Orientations that are not numbers add nothing;
// orientations a hair below 0 or at a full turn land in bin 8 (bin 0) with a share of 0
// for the next bin; negative, -0, infinite or NaN magnitudes give shares of any sign, and
// a vector that starts with -0 must keep it wherever nothing is added.
TEST(SampleSiftGrid, EveryLevelAddsUnusualSamplesAlike) {
  const float unusual_orientations[] = {std::nanf(""), -1e-9f, 0.0f, sift_range, -0.0f, INFINITY, -sift_range};
  struct Case {
    const char* name;
    float magnitude;   // put on every fifth sample (0: leave the random magnitudes)
    float startValue;  // every element of the vector before sampling
  };
  const Case cases[] = {{"unusual orientations", 0.0f, 0.0f},
                        {"negative magnitudes", -3.5f, 0.0f},
                        {"magnitudes of -0", -0.0f, 0.0f},
                        {"vector starting at -0", 0.0f, -0.0f},
                        {"negative magnitudes onto -0", -2.0f, -0.0f},
                        {"infinite magnitudes", INFINITY, 0.0f},
                        {"magnitudes that are not numbers", std::nanf(""), 0.0f}};
  const unsigned side = 23;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent magnitude(side, side, "float", 0.0f), orientation(side, side, "float", 0.0f);
    fillRandomGradients(magnitude, orientation, 7);
    for (unsigned i = 0; i < magnitude.size; i += 3) orientation.floatGray[0][i] = unusual_orientations[(i / 3) % 7];
    const bool setMagnitude = c.magnitude != 0.0f || std::signbit(c.magnitude);
    for (unsigned i = 1; setMagnitude && i < magnitude.size; i += 5) magnitude.floatGray[0][i] = c.magnitude;
    const SiftWindow window = patchWindow(magnitude, orientation);
    for (const float angle : {0.0f, 0.6f}) {
      std::vector<float> plain(sift_length, c.startValue);
      sampleSiftGrid(plain.data(), window, angle, SimdLevel::plain);
      for (int l = 1; l <= static_cast<int>(processorSimdLevel()); ++l) {
        SCOPED_TRACE(testing::Message() << "angle " << angle << " level " << l);
        std::vector<float> fast(sift_length, c.startValue);
        sampleSiftGrid(fast.data(), window, angle, static_cast<SimdLevel>(l));
        for (int i = 0; i < sift_length; ++i) {
          EXPECT_EQ(std::memcmp(&fast[i], &plain[i], sizeof(float)), 0) << "element " << i << ": " << fast[i]
                                                                           << " vs " << plain[i];
        }
      }
    }
  }
}

// The comparisons above prove only the levels this processor runs: say so when one of
// them could not be exercised here, so that a green run on an older machine is not
// mistaken for a check of every path.
TEST(KeySample, EveryVectorPathWasExercisedOnThisMachine) {
  const SimdLevel level = processorSimdLevel();
  if (level < SimdLevel::sse2) GTEST_SKIP() << "no vector level on this machine: only plain code was compared";
  if (level < SimdLevel::avx2) GTEST_SKIP() << "processor without AVX2: the 8-wide sampling path was not compared";
  if (level < SimdLevel::avx512) GTEST_SKIP() << "processor without AVX-512: the 16-wide sampling path was not compared";
  EXPECT_EQ(level, SimdLevel::avx512);
}

TEST(KeySample, AddsToWhatTheVectorHeld) {
  ImageContent magnitude(9, 9, "float", 1.0f), orientation(9, 9, "float", 0.5f);
  std::vector<float> once(sift_length, 0.0f), twice(sift_length, 0.0f);
  KeySample(once.data(), &magnitude, &orientation, 0.0f, sift_ori_bins, sift_index_size, sift_range);
  KeySample(twice.data(), &magnitude, &orientation, 0.0f, sift_ori_bins, sift_index_size, sift_range);
  KeySample(twice.data(), &magnitude, &orientation, 0.0f, sift_ori_bins, sift_index_size, sift_range);
  for (int i = 0; i < sift_length; ++i) EXPECT_FLOAT_EQ(twice[i], 2 * once[i]);
}

TEST(PlaceInIndex, SplitsBetweenNeighbouringBins) {
  std::vector<float> vec(sift_length, 0.0f);
  // Cell (1, 2) exactly, orientation halfway between bins 3 and 4.
  const float ori = 3.5f * sift_range / sift_ori_bins;
  PlaceInIndex(vec.data(), 2.0f, ori, 1.0f, 2.0f, sift_ori_bins, sift_index_size, sift_range);
  const int cell = (1 * sift_index_size + 2) * sift_ori_bins;
  EXPECT_FLOAT_EQ(vec[cell + 3], 1.0f);
  EXPECT_FLOAT_EQ(vec[cell + 4], 1.0f);
  float total = 0;
  for (float v : vec) total += v;
  EXPECT_FLOAT_EQ(total, 2.0f);
}

TEST(PlaceInIndex, WrapsOrientationAndDropsSharesOutsideTheGrid) {
  std::vector<float> vec(sift_length, 0.0f);
  // Orientation three quarters into the last bin; row -0.5 keeps only half the weight.
  const float ori = 7.75f * sift_range / sift_ori_bins;
  PlaceInIndex(vec.data(), 4.0f, ori, -0.5f, 0.0f, sift_ori_bins, sift_index_size, sift_range);
  EXPECT_NEAR(vec[7], 0.5f, 1e-5f);
  EXPECT_NEAR(vec[0], 1.5f, 1e-5f);
  float total = 0;
  for (float v : vec) total += v;
  EXPECT_NEAR(total, 2.0f, 1e-5f);
}

TEST(PlaceInIndex, OrientationOfAFullTurnGoesToBinZero) {
  std::vector<float> vec(sift_length, 0.0f);
  PlaceInIndex(vec.data(), 1.0f, sift_range, 0.0f, 0.0f, sift_ori_bins, sift_index_size, sift_range);
  EXPECT_EQ(vec[0], 1.0f);
}

TEST(NormalizeFeature, QuantisesOneTenthTo51) {
  std::vector<float> vec(100, 3.0f);  // every element 0.1 after normalisation
  normalizeFeature(vec.data(), 100);
  for (float v : vec) EXPECT_EQ(v, 51.0f);
}

TEST(NormalizeFeature, ClipsAtTwoTenthsAndRenormalises) {
  std::vector<float> vec(sift_length, 0.0f);
  vec[0] = 100.0f;
  vec[1] = 1.0f;
  vec[2] = 1.0f;
  normalizeFeature(vec.data(), sift_length);
  // After clipping, 0.2 dominates the two small values and renormalises to almost 1.
  EXPECT_EQ(vec[0], 255.0f);
  EXPECT_GT(vec[1], 0.0f);
  EXPECT_EQ(vec[1], vec[2]);
  for (float v : vec) {
    EXPECT_EQ(v, std::floor(v));
    EXPECT_LE(v, 255.0f);
  }
}

TEST(NormalizeVect, LeavesZeroVectorZero) {
  std::vector<float> vec(sift_length, 0.0f);
  NormalizeVect(vec.data(), sift_length);
  for (float v : vec) EXPECT_EQ(v, 0.0f);
}

TEST(KeySample, MaskWeightsOnlyPatchesOfTheMaskShape) {
  // 49 x 9 has as many samples as the 21 x 21 mask but not its shape: indexing the mask
  // with it would read past the mask's rows. Such a patch is sampled unweighted.
  initPatchMask(21);
  ImageContent magnitude(9, 49, "float", 3.0f), orientation(9, 49, "float", 0.5f);
  std::vector<float> weighted(sift_length, 0.0f), plain(sift_length, 0.0f);
  KeySample(weighted.data(), &magnitude, &orientation, 0.0f, sift_ori_bins, sift_index_size, sift_range);
  patch_mask->set(1.0f);
  KeySample(plain.data(), &magnitude, &orientation, 0.0f, sift_ori_bins, sift_index_size, sift_range);
  EXPECT_EQ(weighted, plain);
}

TEST(ComputeSift, ZeroMagnitudesGiveZeroDescriptor) {
  ImageContent magnitude(19, 19, "float", 0.0f), orientation(19, 19, "float", 1.0f);
  FeatureDescriptor record;
  computeSift(&magnitude, &magnitude, &magnitude, &orientation, &record);
  ASSERT_EQ(record.getSize(), sift_length);
  for (int i = 0; i < sift_length; ++i) EXPECT_EQ(record.vec[i], 0.0f);
}

TEST(ComputeSift, PatchesNarrowerThanTwoSamplesGiveZeros) {
  for (unsigned side : {0u, 1u}) {
    SCOPED_TRACE(side);
    ImageContent magnitude(side, side, "float", 5.0f), orientation(side, side, "float", 0.0f);
    FeatureDescriptor record;
    record.setAngle(0.0f);
    computeSift(&magnitude, &magnitude, &magnitude, &orientation, &record);
    for (int i = 0; i < sift_length; ++i) EXPECT_EQ(record.vec[i], 0.0f);
  }
}

TEST(ComputeSift, SingleDirectionFillsOneBinPerCell) {
  ImageContent magnitude(21, 21, "float", 10.0f), orientation(21, 21, "float", 0.0f);
  FeatureDescriptor record;
  record.setAngle(0.0f);
  computeSift(&magnitude, &magnitude, &magnitude, &orientation, &record);
  for (int cell = 0; cell < sift_index_size * sift_index_size; ++cell) {
    for (int o = 1; o < sift_ori_bins; ++o) EXPECT_EQ(record.vec[cell * sift_ori_bins + o], 0.0f);
    EXPECT_GT(record.vec[cell * sift_ori_bins], 0.0f);
  }
}

TEST(ComputeSift, KeepsLowSixteenTypeBitsAndAddsSift) {
  const float types[] = {5.0f, static_cast<float>(0x10005)};
  for (float type : types) {
    ImageContent magnitude(5, 5, "float", 1.0f), orientation(5, 5, "float", 0.0f);
    FeatureDescriptor record;
    record.setType(type);
    computeSift(&magnitude, &magnitude, &magnitude, &orientation, &record);
    EXPECT_EQ(record.getType(), 524293.0f);
  }
}

TEST(ComputeSift, PatchFormIgnoresTheRecordAngle) {
  ImageContent patch(21, 21, "float", 0.0f);
  for (unsigned r = 0; r < 21; ++r)
    for (unsigned c = 0; c < 21; ++c) patch.floatGray[r][c] = static_cast<float>((r * 7 + c * c) % 31);
  FeatureDescriptor first, second;
  first.setAngle(0.3f);
  second.setAngle(2.0f);
  computeSift(&patch, &first);
  computeSift(&patch, &second);
  for (int i = 0; i < sift_length; ++i) EXPECT_EQ(first.vec[i], second.vec[i]);
}

TEST(ComputeSiftOrig, EqualsPatchSamplingAtTheSamePlace) {
  // On a 41 x 41 image, a region of radius 9 at (20, 20) covers the same samples as a
  // 19 x 19 patch cut around it.
  ImageContent magnitude(41, 41, "float", 0.0f), orientation(41, 41, "float", 0.0f);
  fillRandomGradients(magnitude, orientation, 99);
  ImageContent magnitudePatch(19, 19, "float", 0.0f), orientationPatch(19, 19, "float", 0.0f);
  for (unsigned r = 0; r < 19; ++r) {
    for (unsigned c = 0; c < 19; ++c) {
      magnitudePatch.floatGray[r][c] = magnitude.floatGray[r + 11][c + 11];
      orientationPatch.floatGray[r][c] = orientation.floatGray[r + 11][c + 11];
    }
  }
  FeatureDescriptor whole(20.0f, 20.0f, 9.0f, 1.0f), patch(20.0f, 20.0f, 9.0f, 1.0f);
  whole.setAngle(0.8f);
  patch.setAngle(0.8f);
  computeSiftOrig(nullptr, nullptr, &magnitude, &orientation, &whole);
  computeSift(nullptr, nullptr, &magnitudePatch, &orientationPatch, &patch);
  for (int i = 0; i < sift_length; ++i) EXPECT_EQ(whole.vec[i], patch.vec[i]);
}

TEST(ComputeNON, LeavesTheRecordUnchanged) {
  ImageContent patch(21, 21, "float", 3.0f);
  FeatureDescriptor record;
  computeNON(&patch, &record);
  EXPECT_EQ(record.getSize(), 0);
  EXPECT_EQ(record.vec, nullptr);
  EXPECT_EQ(record.getType(), 0.0f);
}

}  // namespace
}  // namespace regdesc
