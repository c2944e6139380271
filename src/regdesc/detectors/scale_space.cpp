// Gaussian scale space: octaves of levels smoothed by the recursive Gaussian.
#include <regdesc/detectors/scale_space.h>

#include <algorithm>
#include <cmath>

#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/support/parallel_tasks.h>

namespace regdesc {

namespace {

// The level of the previous octave whose blur is twice that of level i: its every
// other sample is level i of the next octave.
constexpr int levelOneOctaveBelow(int level) { return level + scale_space_levels; }

// Levels 0 .. subsampled_levels - 1 of a later octave are taken from the previous
// octave; the others are smoothed from level 1.
constexpr int subsampled_levels = scale_space_level_count - scale_space_levels;

// Every other sample of source, from (0, 0).
void subsample(const ScalePlane& source, ScalePlane& target) {
  for (int r = 0; r < target.height; ++r) {
    const float* in = source.row(2 * r);
    float* out = target.row(r);
    for (int c = 0; c < target.width; ++c) out[c] = in[2 * c];
  }
}

// Extra blur that takes a plane of blur `from` to blur `to` (both in its pixels).
float blurIncrement(float from, float to) {
  return std::sqrt(
      static_cast<float>(static_cast<double>(to) * to - static_cast<double>(from) * from));
}

}  // namespace

float levelSigma(int level) {
  return scale_space_base_sigma *
         static_cast<float>(std::exp2(static_cast<double>(level - 1) / scale_space_levels));
}

ScaleSpace buildScaleSpace(const ImageContent& grey, int threads, bool upsample) {
  ScaleSpace space;
  space.width = static_cast<int>(grey.width);
  space.height = static_cast<int>(grey.height);
  int width = space.width, height = space.height;
  // The filters read their input only; they take it by pointer.
  ImageContent* input = const_cast<ImageContent*>(&grey);
  ImageContent enlarged;
  int first = 0;
  float inputSigma = scale_space_input_sigma;
  if (upsample && width > 0 && height > 0) {
    // Pixel j of the enlarged image is image pixel j / 2: the last one is the last
    // image pixel. Its blur doubles with it.
    first = -1;
    width = 2 * width - 1;
    height = 2 * height - 1;
    enlarged.initFloat(static_cast<unsigned>(height), static_cast<unsigned>(width));
    enlarged.scale(input, 0.5f, 0.5f);
    input = &enlarged;
    inputSigma = 2 * scale_space_input_sigma;
  }
  for (int o = first; std::min(width, height) >= scale_space_min_side; ++o) {
    ScaleOctave octave;
    octave.index = o;
    octave.step = static_cast<float>(std::ldexp(1.0, o));
    octave.levels.reserve(scale_space_level_count);
    for (int i = 0; i < scale_space_level_count; ++i) octave.levels.emplace_back(width, height);
    if (o == first) {
      runParallelTasks(threads, scale_space_level_count, [&](std::size_t i) {
        const int level = static_cast<int>(i);
        deriche::smooth(input, octave.levels[i].image.get(),
                        blurIncrement(inputSigma, levelSigma(level)));
      });
    } else {
      const ScaleOctave& previous = space.octaves.back();
      for (int i = 0; i < subsampled_levels; ++i)
        subsample(previous.levels[levelOneOctaveBelow(i)], octave.levels[i]);
      runParallelTasks(threads, scale_space_level_count - subsampled_levels, [&](std::size_t t) {
        const int level = subsampled_levels + static_cast<int>(t);
        deriche::smooth(octave.levels[1].image.get(), octave.levels[level].image.get(),
                        blurIncrement(levelSigma(1), levelSigma(level)));
      });
    }
    space.octaves.push_back(std::move(octave));
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }
  return space;
}

}  // namespace regdesc
