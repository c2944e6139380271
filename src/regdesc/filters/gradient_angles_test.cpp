#include <regdesc/filters/gradient_angles.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <regdesc/support/simd_level.h>
#include <regdesc/testing/scoped_simd_level.h>

namespace regdesc {
namespace {

// Every level gives libm's atan2 rounded to float and the float magnitude, bit for bit.
void expectPlainBits(const std::vector<float>& gx, const std::vector<float>& gy) {
  const unsigned n = static_cast<unsigned>(gx.size());
  std::vector<float> magnitude(n), orientation(n);
  gradientMagnitudeAndAnglePlain(gx.data(), gy.data(), magnitude.data(), orientation.data(), n);
  for (const SimdLevel level : test::availableSimdLevels()) {
    const int l = static_cast<int>(level);
    std::vector<float> m(n, -1.0f), o(n, -1.0f);
    gradientMagnitudeAndAngle(gx.data(), gy.data(), m.data(), o.data(), n, level);
    unsigned differing = 0, first = n;
    for (unsigned i = 0; i < n; ++i) {
      if (std::memcmp(&o[i], &orientation[i], sizeof(float)) != 0 ||
          std::memcmp(&m[i], &magnitude[i], sizeof(float)) != 0) {
        if (differing++ == 0) first = i;
      }
    }
    EXPECT_EQ(differing, 0u) << "level " << l << ", first at (" << gx[first] << ", " << gy[first]
                             << "): " << o[first] << " instead of " << orientation[first];
  }
}

// Every pair of integer differences a patch of whole grey values can give.
TEST(GradientAngles, EveryIntegerGradientOfAPatch) {
  std::vector<float> gx, gy;
  for (int x = -255; x <= 255; ++x)
    for (int y = -255; y <= 255; ++y) {
      gx.push_back(static_cast<float>(x));
      gy.push_back(static_cast<float>(y));
    }
  expectPlainBits(gx, gy);
}

// A million random pairs over every magnitude: an approximation error beyond the margin
// the vector form relies on would show here as floats that differ from libm's.
TEST(GradientAngles, RandomPairsOfEveryMagnitude) {
  std::mt19937 random(31);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::vector<float> gx, gy;
  for (int k = 0; k < 1000000; ++k) {
    gx.push_back(std::ldexp(mantissa(random), exponent(random) / 4));
    gy.push_back(std::ldexp(mantissa(random), k % 5 == 0 ? exponent(random) : exponent(random) / 4));
  }
  expectPlainBits(gx, gy);
}

// Signed zeros, infinities, NaN, extreme ratios and subnormals, in every lane position.
TEST(GradientAngles, SpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float huge = std::numeric_limits<float>::max();
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, nan, tiny, -tiny, huge, -huge,
                          1e-30f, 3.0f, -7.5f};
  std::vector<float> gx, gy;
  for (const float x : values)
    for (const float y : values) {
      gx.push_back(x);
      gy.push_back(y);
    }
  for (int shift = 0; shift < 8; ++shift) {  // every value in every lane
    expectPlainBits(gx, gy);
    gx.insert(gx.begin(), 2.0f);
    gy.insert(gy.begin(), 2.0f);
  }
}

// Outputs over the inputs, and lengths that leave a tail.
TEST(GradientAngles, InPlaceAndTails) {
  for (const unsigned n : {0u, 1u, 7u, 9u, 441u}) {
    SCOPED_TRACE(n);
    std::vector<float> gx(n), gy(n);
    for (unsigned i = 0; i < n; ++i) {
      gx[i] = static_cast<float>(static_cast<int>(i * 37 % 101) - 50) * 0.7f;
      gy[i] = static_cast<float>(static_cast<int>(i * 53 % 97) - 48) * 1.3f;
    }
    std::vector<float> m(n), o(n);
    gradientMagnitudeAndAnglePlain(gx.data(), gy.data(), m.data(), o.data(), n);
    for (const SimdLevel level : test::availableSimdLevels()) {
      std::vector<float> x = gx, y = gy;
      gradientMagnitudeAndAngle(x.data(), y.data(), x.data(), y.data(), n, level);
      EXPECT_EQ(x, m) << "level " << static_cast<int>(level);  // float equality: the same finite values
      EXPECT_EQ(y, o) << "level " << static_cast<int>(level);
    }
  }
}

}  // namespace
}  // namespace regdesc
