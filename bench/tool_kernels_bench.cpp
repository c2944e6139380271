// Hot kernels of the descriptor tool on the bundled example: whole-image gradients,
// orientation histograms, SIFT sampling and the output line formatting (against the
// iostream formatting it replaces).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/image/image_content.h>
#include <regdesc/features/descriptor_lines.h>
#include <regdesc/support/simd_level.h>
#include <regdesc/describing/region_sift.h>

namespace regdesc {
namespace {

// The example image, its gradients and regions, loaded once.
struct Example {
  ImageContent picture{REGDESC_SOURCE_DIR "/examples/astronaut.png"};
  ImageContent magnitude, orientation;
  FeatureList regions;
  Example() {
    picture.toGRAY();
    picture.char2float();
    magnitude.initFloat(picture.height, picture.width);
    orientation.initFloat(picture.height, picture.width);
    gradAngle(&picture, &magnitude, &orientation);
    loadFeatures(REGDESC_SOURCE_DIR "/examples/astronaut.regions", regions, 1);
  }
  ~Example() { deleteDescriptors(regions); }
};

Example& example() {
  static Example instance;
  return instance;
}

void BM_GradAngle(benchmark::State& state) {
  Example& e = example();
  for (auto _ : state) {
    gradAngle(&e.picture, &e.magnitude, &e.orientation);
    benchmark::DoNotOptimize(e.magnitude.floatGray[0]);
  }
  state.SetItemsProcessed(state.iterations() * e.picture.size);
  state.counters["px"] = e.picture.size;
}
BENCHMARK(BM_GradAngle);

// The vector level the argument asks for (0 plain, 1 SSE2, 2 AVX2, 3 AVX-512), lowered
// to the processor's: the counter "level" says which one ran.
SimdLevel benchLevel(benchmark::State& state) {
  const SimdLevel level = std::min(static_cast<SimdLevel>(state.range(0)), processorSimdLevel());
  state.counters["level"] = static_cast<double>(level);
  return level;
}

// Argument: the vector level, as for BM_SiftSampling.
void BM_OrientationHistogram(benchmark::State& state) {
  Example& e = example();
  const SimdLevel level = benchLevel(state);
  std::vector<float> angles;
  for (auto _ : state) {
    for (FeatureDescriptor* record : e.regions) {
      const RegionGeometry region = regionGeometry(*record);
      angles.clear();
      computeHistAngle(region.x, region.y, region.radius, &e.magnitude, &e.orientation, angles, level);
      benchmark::DoNotOptimize(angles.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * e.regions.size());
}
BENCHMARK(BM_OrientationHistogram)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// Argument: the vector level (0 plain, 1 SSE2, 2 AVX2, 3 AVX-512); the processor may
// offer less, and then the run repeats a lower level. The tool's sampling of a region
// (sampleRegionSift) at that level.
void BM_SiftSampling(benchmark::State& state) {
  Example& e = example();
  const SimdLevel level = benchLevel(state);
  float vec[sift_length];
  unsigned long long samples = 0;
  for (FeatureDescriptor* record : e.regions) {
    const unsigned long long side = regionGeometry(*record).side;
    samples += side * side;
  }
  for (auto _ : state) {
    for (FeatureDescriptor* record : e.regions) {
      std::fill_n(vec, sift_length, 0.0f);
      sampleSiftWindow(vec, regionSiftWindow(e.magnitude, e.orientation, regionGeometry(*record)), 0.7f,
                       sift_ori_bins, sift_index_size, sift_range, level);
      normalizeFeature(vec, sift_length);
      benchmark::DoNotOptimize(vec);
    }
  }
  state.SetItemsProcessed(state.iterations() * e.regions.size());
  state.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(samples) * state.iterations(),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SiftSampling)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

std::vector<unsigned char> sampleDescriptor() {
  std::vector<unsigned char> values(sift_length);
  for (int i = 0; i < sift_length; ++i) values[i] = static_cast<unsigned char>((i * 53) % 256 * (i % 3 != 0));
  return values;
}

void BM_OutputLineToChars(benchmark::State& state) {
  const std::vector<unsigned char> values = sampleDescriptor();
  std::string text;
  for (auto _ : state) {
    text.clear();
    for (int line = 0; line < 1000; ++line) {
      appendRegionFields(text, 358.366f + line, 442.256f, 7.3f);
      appendQuantisedValues(text, values.data(), sift_length);
      text += '\n';
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_OutputLineToChars);

// The baseline: the same lines through an ostringstream.
void BM_OutputLineIostream(benchmark::State& state) {
  const std::vector<unsigned char> values = sampleDescriptor();
  for (auto _ : state) {
    std::ostringstream text;
    for (int line = 0; line < 1000; ++line) {
      const float s = 7.3f, a = 1.0f / (s * s);
      text << 358.366f + line << " " << 442.256f << " " << a << " " << 0 << " " << a << " ";
      for (int i = 0; i < sift_length; ++i) text << " " << static_cast<float>(values[i]);
      text << "\n";
    }
    benchmark::DoNotOptimize(text.str().data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_OutputLineIostream);

}  // namespace
}  // namespace regdesc
