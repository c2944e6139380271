#include <regdesc/testing/scoped_simd_level.h>

#include <gtest/gtest.h>

namespace regdesc {
namespace {

using test::ScopedSimdLevel;

// A scope puts back the level it found, also when scopes nest, and the last one lifts
// the cap again.
TEST(ScopedSimdLevel, RestoresTheLevelItFound) {
  const SimdLevel uncapped = simdLevel();
  ASSERT_EQ(uncapped, processorSimdLevel());
  {
    ScopedSimdLevel outer(SimdLevel::sse2);
    EXPECT_EQ(simdLevel(), std::min(SimdLevel::sse2, uncapped));
    {
      ScopedSimdLevel inner(SimdLevel::plain);
      EXPECT_EQ(simdLevel(), SimdLevel::plain);
    }
    EXPECT_EQ(simdLevel(), std::min(SimdLevel::sse2, uncapped));
  }
  EXPECT_EQ(simdLevel(), uncapped);
}

TEST(ScopedSimdLevel, AvailableLevelsRunFromPlainToTheProcessors) {
  const std::vector<SimdLevel> levels = test::availableSimdLevels();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.front(), SimdLevel::plain);
  EXPECT_EQ(levels.back(), processorSimdLevel());
  EXPECT_EQ(levels.size(), static_cast<std::size_t>(processorSimdLevel()) + 1);
}

}  // namespace
}  // namespace regdesc
