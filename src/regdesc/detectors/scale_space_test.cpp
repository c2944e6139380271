#include <regdesc/detectors/scale_space.h>

#include <gtest/gtest.h>

#include <cmath>

namespace regdesc {
namespace {

// Octaves halve (rounding up) until a side would fall below the minimum; the optional
// enlarged octave comes first with step 1/2.
TEST(BuildScaleSpace, OctaveSizesAndSteps) {
  struct Case {
    const char* name;
    unsigned width, height;
    bool upsample;
    std::vector<std::pair<int, int>> sizes;
    float firstStep;
  };
  const Case cases[] = {{"plain", 100, 40, false, {{100, 40}, {50, 20}}, 1.0f},
                        {"odd", 65, 33, false, {{65, 33}, {33, 17}}, 1.0f},
                        {"enlarged", 100, 40, true, {{199, 79}, {100, 40}, {50, 20}}, 0.5f},
                        {"too_small", 15, 200, false, {}, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent image(c.height, c.width, "float", 10.0f);
    const ScaleSpace space = buildScaleSpace(image, 1, c.upsample);
    ASSERT_EQ(space.octaves.size(), c.sizes.size());
    for (std::size_t o = 0; o < space.octaves.size(); ++o) {
      const ScaleOctave& octave = space.octaves[o];
      EXPECT_EQ(octave.step, c.firstStep * static_cast<float>(1 << o));
      ASSERT_EQ(octave.levels.size(), static_cast<std::size_t>(scale_space_level_count));
      for (const ScalePlane& level : octave.levels) {
        EXPECT_EQ(level.width, c.sizes[o].first);
        EXPECT_EQ(level.height, c.sizes[o].second);
      }
    }
  }
}

// The first levels of a later octave are every other sample of the previous octave's
// levels of twice the blur, exactly; blur grows by 2^(1/3) per level.
TEST(BuildScaleSpace, LaterOctavesSubsampleTwiceTheBlur) {
  ImageContent image(64, 80, "float");
  for (unsigned r = 0; r < image.height; ++r)
    for (unsigned c = 0; c < image.width; ++c)
      image.floatGray[r][c] = static_cast<float>((r * 37 + c * 101) % 251);
  const ScaleSpace space = buildScaleSpace(image, 2);
  ASSERT_GE(space.octaves.size(), 2u);
  const ScaleOctave& fine = space.octaves[0];
  const ScaleOctave& coarse = space.octaves[1];
  for (int level = 0; level < scale_space_level_count - scale_space_levels; ++level)
    for (int y = 0; y < coarse.levels[level].height; ++y)
      for (int x = 0; x < coarse.levels[level].width; ++x)
        ASSERT_EQ(coarse.levels[level].at(x, y),
                  fine.levels[level + scale_space_levels].at(2 * x, 2 * y));
  EXPECT_EQ(levelSigma(1), scale_space_base_sigma);
  EXPECT_NEAR(levelSigma(1 + scale_space_levels), 2 * scale_space_base_sigma, 1e-5);
}

// Smoothing keeps a constant image constant (up to the recursive filter's gain of a few
// parts in ten thousand per pass), at every level, for one and two threads alike.
TEST(BuildScaleSpace, ConstantImageStaysConstantForAnyThreadCount) {
  ImageContent image(40, 48, "float", 100.0f);
  const ScaleSpace one = buildScaleSpace(image, 1);
  const ScaleSpace two = buildScaleSpace(image, 2);
  ASSERT_EQ(one.octaves.size(), two.octaves.size());
  for (std::size_t o = 0; o < one.octaves.size(); ++o)
    for (int level = 0; level < scale_space_level_count; ++level) {
      const ScalePlane& a = one.octaves[o].levels[level];
      const ScalePlane& b = two.octaves[o].levels[level];
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
          ASSERT_NEAR(a.at(x, y), 100.0f, 0.1f);
          ASSERT_EQ(a.at(x, y), b.at(x, y));
        }
    }
}

}  // namespace
}  // namespace regdesc
