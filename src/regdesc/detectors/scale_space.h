// Gaussian scale space of a grey image: octaves of halving resolution, each holding
// levels of increasing blur. Built once per image and read by every region detector
// (measure maps, extrema, Laplacian scale selection and affine shape adaptation).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <regdesc/image/image_content.h>

namespace regdesc {

// Levels of blur per octave that detection runs on (the octave holds
// scale_space_levels + 3 levels: one below and two above them).
constexpr int scale_space_levels = 3;
constexpr int scale_space_level_count = scale_space_levels + 3;
// Blur of level 1 of every octave, in that octave's pixels.
constexpr float scale_space_base_sigma = 1.6f;
// Blur assumed in the input image: none. Each level adds its whole blur to whatever the
// image has, so that two views whose own blur differs (one resampled from the other, or
// taken with another lens) start alike: with the usual half pixel assumed, the finest
// levels carried the difference and about 3 to 4 points of repeatability were lost.
constexpr float scale_space_input_sigma = 0.0f;
// Octaves stop before either side would fall below this many pixels.
constexpr int scale_space_min_side = 16;

// One level: a float grey image (BUF_FLOAT), so that the library's filters run on it.
struct ScalePlane {
  int width = 0, height = 0;
  std::unique_ptr<ImageContent> image;

  ScalePlane() = default;
  ScalePlane(int w, int h)
      : width(w),
        height(h),
        image(std::make_unique<ImageContent>(static_cast<unsigned>(h), static_cast<unsigned>(w),
                                             "float")) {}
  const float* row(int r) const { return image->floatGray[r]; }
  float* row(int r) { return image->floatGray[r]; }
  float at(int x, int y) const { return image->floatGray[y][x]; }
};

// One octave: pixel j of it is image pixel j * step (step = 2^index). Level i has blur
// levelSigma(i) in octave pixels, that is levelSigma(i) * step image pixels.
struct ScaleOctave {
  int index = 0;
  float step = 1;
  std::vector<ScalePlane> levels;  // scale_space_level_count planes
};

struct ScaleSpace {
  int width = 0, height = 0;  // of the image
  std::vector<ScaleOctave> octaves;
};

// Blur of level i of an octave, in octave pixels: base sigma * 2^((i - 1) / levels).
float levelSigma(int level);

// Builds the scale space of a float grey image (BUF_FLOAT, finite samples):
// octave 0 at the image's resolution (preceded, when upsample, by octave -1 at twice
// the resolution, the image enlarged bilinearly, which adds regions of scale below
// the base blur), then octaves of half the size while both sides keep
// scale_space_min_side pixels. Levels are smoothed with the recursive Gaussian;
// the first levels of a later octave are every other sample of the previous octave's
// levels of twice the blur. Levels of one octave are shared out over threads; the
// samples do not depend on the thread count. An image smaller than the minimum side
// gives no octave.
ScaleSpace buildScaleSpace(const ImageContent& grey, int threads, bool upsample = false);

}  // namespace regdesc
