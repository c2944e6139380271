#include <regdesc/descriptors/orientation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <regdesc/descriptors/gauss_100.h>
#include <regdesc/support/simd_level.h>
#include <regdesc/testing/scoped_simd_level.h>

namespace regdesc {
namespace {

constexpr float pi_f = static_cast<float>(M_PI);

// Gradient images of a given size with one magnitude and orientation everywhere.
struct UniformGradients {
  ImageContent magnitude, orientation;
  UniformGradients(unsigned side, float m, float theta)
      : magnitude(side, side, "float", m), orientation(side, side, "float", theta) {}
};

// computeHistAngle written plainly, one square root and one vote per sample: the
// reference that the table-driven, row-batched form must match bit for bit.
void referenceHistAngle(int x, int y, int radius, ImageContent& magnitude, ImageContent& orientation,
                        std::vector<float>& angles) {
  float hist[36] = {};
  for (int i = -radius; i <= radius; ++i) {
    for (int j = -radius; j <= radius; ++j) {
      if (x + j < 0 || y + i < 0 || x + j >= static_cast<int>(magnitude.width) ||
          y + i >= static_cast<int>(magnitude.height)) {
        continue;
      }
      const float m = magnitude.floatGray[y + i][x + j];
      const double d = std::sqrt(static_cast<double>(i * i + j * j));
      const int k = static_cast<int>(d / radius * 100 + 0.5);
      if (k > 99 || !(m > 1)) continue;
      const float w = gauss_100[k];
      const float theta = orientation.floatGray[y + i][x + j];
      const float t = static_cast<float>(
          static_cast<double>(static_cast<float>(static_cast<double>(theta) + M_PI) * 36.0f) / 6.2831853072);
      int b = static_cast<int>(std::floor(t));
      const float f = t - static_cast<float>(b);
      if (b >= 36) b -= 36;
      if (b < 0) b += 36;
      hist[b] += (1 - f) * m * w;
      hist[(b + 1) % 36] += f * m * w;
    }
  }
  findDominantAngles(hist, 36, angles, 2 * pi_f, pi_f);
}

// 320 x 300 gradient images with a smooth orientation field and noise, so that peaks
// exist, and some weak samples.
void fillTestGradients(ImageContent& magnitude, ImageContent& orientation) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> size(0.0f, 30.0f), direction(-pi_f, pi_f);
  for (unsigned i = 0; i < magnitude.size; ++i) {
    // Smooth orientation field with noise, so that peaks exist; some weak samples.
    magnitude.floatGray[0][i] = i % 7 == 0 ? 0.5f : size(random);
    const float theta = std::fmod((i % 320) * 0.01f + (i / 320) * 0.02f, 2 * pi_f) - pi_f +
                        0.3f * direction(random) / pi_f;
    orientation.floatGray[0][i] = std::clamp(theta, -pi_f, pi_f);  // gradient directions
  }
  orientation.floatGray[10][10] = pi_f;
  orientation.floatGray[10][11] = -pi_f;
}

TEST(ComputeHistAngle, MatchesPlainVotingBitForBit) {
  ImageContent magnitude(300, 320, "float", 0.0f), orientation(300, 320, "float", 0.0f);
  fillTestGradients(magnitude, orientation);
  struct Case { int x, y, radius; };
  const Case cases[] = {{160, 150, 5}, {160, 150, 37}, {3, 4, 20}, {319, 299, 12},
                        {100, 100, 130}, {200, 40, 300}, {10, 10, 1}, {160, 150, 128},
                        {160, 150, 5000}};  // tables, byte tables, weights computed per row
  // Plain code and every vector level the processor has.
  for (int l = 0; l <= static_cast<int>(processorSimdLevel()); ++l) {
    const SimdLevel level = static_cast<SimdLevel>(l);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " r " << c.radius << " level " << l);
      std::vector<float> fast, plain;
      computeHistAngle(c.x, c.y, c.radius, &magnitude, &orientation, fast, level);
      referenceHistAngle(c.x, c.y, c.radius, magnitude, orientation, plain);
      ASSERT_EQ(fast.size(), plain.size());
      ASSERT_FALSE(fast.empty());
      for (std::size_t k = 0; k < fast.size(); ++k) EXPECT_EQ(fast[k], plain[k]);
    }
  }
}

// Positions computed once for the whole image give the angles of voting on the
// orientations, bit for bit, including orientations of exactly -pi and pi and samples
// that are not a number.
TEST(ComputeHistAngleAtPositions, MatchesVotingOnOrientations) {
  ImageContent magnitude(300, 320, "float", 0.0f), orientation(300, 320, "float", 0.0f);
  fillTestGradients(magnitude, orientation);
  orientation.floatGray[150][161] = NAN;
  ImageContent plainPositions;
  orientationPositions(orientation, plainPositions, SimdLevel::plain);
  ASSERT_EQ(plainPositions.bufferType, BUF_FLOAT);
  const int cases[][3] = {{160, 150, 5}, {160, 150, 37}, {3, 4, 20}, {319, 299, 12}, {100, 100, 130}, {10, 10, 1}};
  // Every level the processor has gives the positions and angles of plain code.
  std::vector<std::vector<float>> plain;
  for (int l = 0; l <= static_cast<int>(processorSimdLevel()); ++l) {
    const SimdLevel level = static_cast<SimdLevel>(l);
    ImageContent positions;
    orientationPositions(orientation, positions, level);
    EXPECT_EQ(std::memcmp(positions.floatGray[0], plainPositions.floatGray[0], positions.size * sizeof(float)), 0)
        << "level " << l;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      const auto& c = cases[k];
      SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " r " << c[2] << " level " << l);
      std::vector<float> direct, fromPositions;
      computeHistAngle(c[0], c[1], c[2], &magnitude, &orientation, direct, level);
      computeHistAngleAtPositions(c[0], c[1], c[2], &magnitude, &positions, fromPositions, level);
      ASSERT_FALSE(direct.empty());
      EXPECT_EQ(fromPositions, direct);
      if (level == SimdLevel::plain) plain.push_back(direct);
      EXPECT_EQ(direct, plain[k]);
    }
  }
  // An image of another size is left alone.
  ImageContent other(3, 3, "float", 7.0f);
  orientationPositions(orientation, other);
  EXPECT_EQ(other.floatGray[0][0], 7.0f);
}

// Positions filled a band of rows at a time, bands in any order, equal those of the
// whole image bit for bit; a target that is not a float image of the same size is left
// alone.
TEST(OrientationPositionRows, BandsEqualTheWholeImage) {
  ImageContent magnitude(300, 320, "float", 0.0f), orientation(300, 320, "float", 0.0f);
  fillTestGradients(magnitude, orientation);
  orientation.floatGray[150][161] = NAN;
  ImageContent whole;
  orientationPositions(orientation, whole);
  ImageContent bands(300, 320, "float", -5.0f);
  for (unsigned first : {288u, 0u, 96u, 32u, 256u, 160u, 64u, 224u, 128u, 192u}) {
    orientationPositionRows(orientation, bands, first, first + 32);
  }
  EXPECT_EQ(std::memcmp(bands.floatGray[0], whole.floatGray[0], whole.size * sizeof(float)), 0);
  ImageContent other(3, 3, "float", 7.0f), empty;
  orientationPositionRows(orientation, other, 0, 3);
  orientationPositionRows(orientation, empty, 0, 3);
  EXPECT_EQ(other.floatGray[2][2], 7.0f);
  EXPECT_EQ(empty.bufferType, static_cast<unsigned>(BUF_NONE));
}

// The per-radius weight tables are built on first use. Threads that need the same new
// radii at the same moment must all get complete tables: every angle still equals plain
// voting.
TEST(ComputeHistAngle, ThreadsFirstUsingARadiusTogetherGetPlainResults) {
  ImageContent magnitude(300, 320, "float", 0.0f), orientation(300, 320, "float", 0.0f);
  fillTestGradients(magnitude, orientation);
  constexpr int first_radius = 41, last_radius = 127;  // not used by the other tests
  constexpr int thread_count = 3;
  std::vector<std::vector<float>> found[thread_count];
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      found[t].resize(last_radius + 1);
      // Each thread walks the radii in another order.
      for (int k = 0; k <= last_radius - first_radius; ++k) {
        constexpr int count = last_radius - first_radius + 1;  // odd: step 2 visits them all
        const int radius = t == 0 ? first_radius + k : t == 1 ? last_radius - k : first_radius + 2 * k % count;
        found[t][radius].clear();
        computeHistAngle(160, 150, radius, &magnitude, &orientation, found[t][radius]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int radius = first_radius; radius <= last_radius; ++radius) {
    std::vector<float> plain;
    referenceHistAngle(160, 150, radius, magnitude, orientation, plain);
    ASSERT_FALSE(plain.empty());
    for (int t = 0; t < thread_count; ++t) EXPECT_EQ(found[t][radius], plain) << "radius " << radius << ", thread " << t;
  }
}

TEST(ComputeHistAngle, GradientsTowardsIncreasingColumnGivePi) {
  UniformGradients g(31, 5.0f, 0.0f);
  std::vector<float> angles;
  computeHistAngle(15, 15, 10, &g.magnitude, &g.orientation, angles);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_NEAR(angles[0], pi_f, 1e-5f);
  EXPECT_LE(angles[0], pi_f);
}

TEST(ComputeHistAngle, GradientsTowardsIncreasingRowGiveMinusHalfPi) {
  UniformGradients g(31, 5.0f, pi_f / 2);
  std::vector<float> angles;
  computeHistAngle(15, 15, 10, &g.magnitude, &g.orientation, angles);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_NEAR(angles[0], -pi_f / 2, 1e-5f);
}

TEST(ComputeHistAngle, WeakOrAbsentGradientsGiveNoAngle) {
  struct Case { const char* name; float magnitude; int radius; int x; };
  const Case cases[] = {{"magnitude_one", 1.0f, 5, 10},
                        {"radius_zero", 5.0f, 0, 10},
                        {"outside_image", 5.0f, 5, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UniformGradients g(21, c.magnitude, 0.3f);
    std::vector<float> angles;
    computeHistAngle(c.x, 10, c.radius, &g.magnitude, &g.orientation, angles);
    EXPECT_TRUE(angles.empty());
  }
}

TEST(ComputeHistAngle, CornerRegionUsesOnlySamplesInsideTheImage) {
  UniformGradients g(20, 5.0f, 0.0f);
  std::vector<float> angles;
  computeHistAngle(0, 0, 15, &g.magnitude, &g.orientation, angles);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_NEAR(angles[0], pi_f, 1e-5f);
}

TEST(ComputeHistAngle, HugeRadiusStaysWithinTheImage) {
  UniformGradients g(30, 5.0f, pi_f / 2);
  std::vector<float> angles;
  computeHistAngle(15, 15, 1 << 29, &g.magnitude, &g.orientation, angles);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_NEAR(angles[0], -pi_f / 2, 1e-5f);
}

TEST(ComputeHistAngle, OnlyTheCentreVotesForRadiusOneHundredthAway) {
  // Put a strong gradient at the centre and a differently oriented one at distance
  // radius (k = 100): only the centre's direction may win.
  UniformGradients g(41, 0.0f, 0.0f);
  g.magnitude.floatGray[20][20] = 10.0f;
  g.orientation.floatGray[20][20] = 0.0f;
  g.magnitude.floatGray[20][30] = 1000.0f;
  g.orientation.floatGray[20][30] = pi_f / 2;
  std::vector<float> angles;
  computeHistAngle(20, 20, 10, &g.magnitude, &g.orientation, angles);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_NEAR(angles[0], pi_f, 1e-5f);
}

TEST(FindDominantAngles, SecondPeakNeedsEightyPercent) {
  struct Case { float secondHeight; std::size_t expected; };
  const Case cases[] = {{0.79f, 1u}, {0.81f, 2u}, {1.0f, 2u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondHeight);
    float hist[36] = {};
    hist[5] = 100.0f;
    hist[23] = 100.0f * c.secondHeight;
    std::vector<float> angles;
    findDominantAngles(hist, 36, angles, 2 * pi_f, pi_f);
    ASSERT_EQ(angles.size(), c.expected);
    if (c.secondHeight == 1.0f) {
      // Equal peaks: the lower bin first.
      EXPECT_NEAR(angles[0], 5 * 2 * pi_f / 36, 1e-5f);
      EXPECT_NEAR(angles[1], 23 * 2 * pi_f / 36 - 2 * pi_f, 1e-5f);
    }
  }
}

TEST(FindDominantAngles, EmptyHistogramGivesNothing) {
  float hist[36] = {};
  std::vector<float> angles;
  findDominantAngles(hist, 36, angles, 2 * pi_f, pi_f);
  EXPECT_TRUE(angles.empty());
}

TEST(SmoothHistogram, SpreadsOneBinOverItsCircularNeighbours) {
  float hist[36] = {};
  hist[0] = 3.0f;
  smoothHistogram(hist, 36);
  EXPECT_EQ(hist[35], 1.0f);
  EXPECT_EQ(hist[0], 1.0f);
  EXPECT_EQ(hist[1], 1.0f);
  for (int b = 2; b < 35; ++b) EXPECT_EQ(hist[b], 0.0f);
}

TEST(InterpPeak, ParabolaOffsets) {
  struct Case { float a, b, c, expected; };
  const Case cases[] = {{1, 2, 1, 0},    {1, 2, 2, 0.5f}, {2, 2, 1, -0.5f},
                        {1, 2, 3, 0},    {-1, -2, -1, 0}, {5, 5, 5, 0},
                        {3, 2, 1, 0},    {0, 4, 2, 1.0f / 6.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
    EXPECT_FLOAT_EQ(interpPeak(c.a, c.b, c.c), c.expected);
  }
}

TEST(ComputeHistAngleSingle, ReportsMinusHundredWithoutStrongGradients) {
  UniformGradients g(21, 10.0f, 0.0f);  // magnitudes of 10 are not above 15
  float angle = 7.0f;
  computeHistAngle(&g.magnitude, &g.orientation, 10, 10, 5, angle);
  EXPECT_EQ(angle, -100.0f);
  UniformGradients strong(21, 20.0f, 0.0f);
  computeHistAngle(&strong.magnitude, &strong.orientation, 10, 10, 5, angle);
  EXPECT_NEAR(angle, pi_f, 1e-5f);
}

TEST(ComputeHistAnglePatch, SkipsTheOutermostSamples) {
  // Only the patch frame carries gradients: nothing votes.
  UniformGradients g(21, 0.0f, 0.0f);
  for (unsigned i = 0; i < 21; ++i) {
    g.magnitude.floatGray[0][i] = g.magnitude.floatGray[20][i] = 50.0f;
    g.magnitude.floatGray[i][0] = g.magnitude.floatGray[i][20] = 50.0f;
  }
  std::vector<float> angles;
  computeHistAngle(&g.magnitude, &g.orientation, angles);
  EXPECT_TRUE(angles.empty());
  g.magnitude.floatGray[5][5] = 50.0f;
  computeHistAngle(&g.magnitude, &g.orientation, angles);
  EXPECT_EQ(angles.size(), 1u);
}

// An orientation that is not a number, or is infinite, has no histogram bins: in the
// patch and single-angle forms such a sample adds nothing (it must not index outside the
// histogram), exactly as if its magnitude were 0.
TEST(ComputeHistAnglePatch, OrientationsThatAreNotNumbersAddNothing) {
  for (const float bad : {NAN, INFINITY, -INFINITY}) {
    SCOPED_TRACE(testing::Message() << "orientation " << bad);
    UniformGradients g(21, 20.0f, 1.0f), clean(21, 20.0f, 1.0f);
    g.orientation.floatGray[8][9] = bad;
    clean.magnitude.floatGray[8][9] = 0.0f;
    std::vector<float> angles, expected;
    computeHistAngle(&g.magnitude, &g.orientation, angles);
    computeHistAngle(&clean.magnitude, &clean.orientation, expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(angles, expected);
    float angle = 7.0f, expectedAngle = 8.0f;
    computeHistAngle(&g.magnitude, &g.orientation, 10, 10, 5, angle);
    computeHistAngle(&clean.magnitude, &clean.orientation, 10, 10, 5, expectedAngle);
    EXPECT_EQ(angle, expectedAngle);
  }
}

}  // namespace
}  // namespace regdesc
