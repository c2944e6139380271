// Cost of building a region's normalised image, per sample, at every vector level the
// processor offers (argument: 0 plain, 1 SSE2, 2 AVX2, 3 AVX-512): affine resampling of a
// 512 x 512 photograph-like image into a 255 x 255 plane (inside the image, and half
// outside it), and the column-by-column recursive smoothing of that plane. All levels
// give the same bits; only time differs. A plain copy of the plane is the baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <regdesc/filters/gradient.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/image/affine_resampling.h>
#include <regdesc/image/image_content.h>
#include <regdesc/support/simd_level.h>

namespace {

constexpr int plane_side = 255;

struct Scene {
  regdesc::ImageContent image{512, 512, "float"};
  std::vector<float> plane = std::vector<float>(plane_side * plane_side);
  std::vector<float> work = std::vector<float>(plane_side * plane_side);
  std::vector<float*> rows;
  Scene() {
    for (unsigned k = 0; k < image.size; ++k) {
      std::uint32_t v = k * 2654435761u;
      image.floatGray[0][k] = static_cast<float>((v >> 8) % 256u);
    }
    for (int r = 0; r < plane_side; ++r) rows.push_back(plane.data() + r * plane_side);
  }
};

bool setLevel(benchmark::State& state) {
  const auto level = static_cast<regdesc::SimdLevel>(state.range(0));
  if (level > regdesc::processorSimdLevel()) {
    state.SkipWithError("level not offered by this processor");
    return false;
  }
  regdesc::capSimdLevel(level);
  return true;
}

void reportSamples(benchmark::State& state) {
  state.counters["ns/sample"] = benchmark::Counter(
      static_cast<double>(plane_side) * plane_side * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  regdesc::capSimdLevel(regdesc::SimdLevel::avx512);
}

void BM_CopyBaseline(benchmark::State& state) {
  Scene scene;
  std::vector<float> copy(scene.plane.size());
  for (auto _ : state) {
    std::copy(scene.plane.begin(), scene.plane.end(), copy.begin());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns/sample"] = benchmark::Counter(
      static_cast<double>(scene.plane.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyBaseline);

// centreX 256: the whole plane inside the image; centreX 10: half of it beyond the border.
// byColumns reads the same samples as a plane stored column by column, as the region
// pipeline stores its normalised patches.
void resampleAt(benchmark::State& state, float centreX, bool byColumns = false) {
  if (!setLevel(state)) return;
  Scene scene;
  const regdesc::SourcePlane source{scene.image.floatGray, 512, 512, byColumns};
  const regdesc::AffineMatrix m{0.83f, 0.21f, -0.17f, 0.91f};  // a sheared, rotated region
  for (auto _ : state) {
    regdesc::resampleAffine(source, centreX, 256.0f, m, scene.rows.data(), plane_side, plane_side,
                            static_cast<regdesc::SimdLevel>(state.range(0)));
    benchmark::DoNotOptimize(scene.plane.data());
    benchmark::ClobberMemory();
  }
  reportSamples(state);
}

void BM_ResampleInside(benchmark::State& state) { resampleAt(state, 256.0f); }
void BM_ResampleHalfOutside(benchmark::State& state) { resampleAt(state, 10.0f); }
BENCHMARK(BM_ResampleInside)->DenseRange(0, 3);
BENCHMARK(BM_ResampleHalfOutside)->DenseRange(0, 3);
void BM_ResampleColumnsInside(benchmark::State& state) { resampleAt(state, 256.0f, true); }
BENCHMARK(BM_ResampleColumnsInside)->DenseRange(0, 3);

void BM_SmoothIntoColumns(benchmark::State& state) {
  if (!setLevel(state)) return;
  Scene scene;
  const regdesc::SourcePlane source{scene.image.floatGray, 512, 512};
  regdesc::resampleAffine(source, 256.0f, 256.0f, {0.83f, 0.21f, -0.17f, 0.91f},
                          scene.rows.data(), plane_side, plane_side);
  const std::vector<float> resampled = scene.plane;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(resampled.begin(), resampled.end(), scene.plane.begin());
    state.ResumeTiming();
    regdesc::deriche::smoothTransposed(scene.plane.data(), plane_side, plane_side, 4.0f,
                                       scene.work.data(), scene.plane.data());
    benchmark::DoNotOptimize(scene.plane.data());
    benchmark::ClobberMemory();
  }
  reportSamples(state);
}
BENCHMARK(BM_SmoothIntoColumns)->DenseRange(0, 3);

}  // namespace

namespace {

// Gradient magnitude and direction of a 21 x 21 patch (the region pipeline's orientation
// and descriptor steps), per sample.
void BM_PatchGradients(benchmark::State& state) {
  if (!setLevel(state)) return;
  regdesc::ImageContent patch(21, 21, "float"), magnitude(21, 21, "float"),
      orientation(21, 21, "float");
  for (unsigned k = 0; k < patch.size; ++k) {
    std::uint32_t v = k * 2654435761u;
    patch.floatGray[0][k] = static_cast<float>((v >> 8) % 256u);
  }
  for (auto _ : state) {
    regdesc::gradAngle(&patch, &magnitude, &orientation);
    benchmark::DoNotOptimize(orientation.floatGray[0]);
    benchmark::ClobberMemory();
  }
  state.counters["ns/sample"] = benchmark::Counter(
      static_cast<double>(patch.size) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  regdesc::capSimdLevel(regdesc::SimdLevel::avx512);
}
BENCHMARK(BM_PatchGradients)->DenseRange(0, 3);

}  // namespace
