// Timing of the region evaluation on 3,000 x 3,000 regions (1,000 x 800 images, a mild
// perspective view, three quarters of the regions seen again with jitter, the rest
// unrelated), with and without 128-value descriptors, on 1 and 2 threads. Baselines
// measured in the same run: the exact overlap of every pair on a 300 x 300 subset (the
// cost per pair without pruning; times 100 for the full set) and the bare pass over all
// 9 million descriptor distances.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <regdesc/evaluation/descriptor_curves.h>
#include <regdesc/evaluation/ellipse_overlap.h>
#include <regdesc/evaluation/region_evaluation.h>

namespace regdesc {
namespace {

constexpr unsigned bench_seed = 2024;
constexpr int region_count = 3000;
constexpr int descriptor_length = 128;
constexpr unsigned image_width = 1000, image_height = 800;
constexpr double repeated_share = 0.75;
constexpr int subset = 300;

struct Pair {
  RegionSet one, two;
  Homography h;
};

EllipseRegion randomEllipse(std::mt19937& random, double x, double y) {
  std::uniform_real_distribution<double> unit(0, 1);
  // Radii from 3 to 40 pixels, spread evenly on a log scale as detectors' scales are.
  const double major = 3 * std::exp(std::log(40.0 / 3) * unit(random));
  const double minor = major * (0.4 + 0.6 * unit(random));
  const double t = std::numbers::pi * unit(random), c = std::cos(t), s = std::sin(t);
  const double p = 1 / (major * major), q = 1 / (minor * minor);
  return {x, y, p * c * c + q * s * s, (p - q) * c * s, p * s * s + q * c * c};
}

const Pair& benchPair() {
  static const Pair pair = [] {
    Pair made;
    std::mt19937 random(bench_seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> jitter(0, 1);
    std::uniform_real_distribution<float> value(0, 1);
    made.h.h[0][0] = 0.95;
    made.h.h[0][1] = 0.08;
    made.h.h[0][2] = 30;
    made.h.h[1][0] = -0.05;
    made.h.h[1][1] = 1.02;
    made.h.h[1][2] = 10;
    made.h.h[2][0] = 1e-4;
    made.h.h[2][1] = 5e-5;
    made.one.dimension = made.two.dimension = descriptor_length;
    for (int k = 0; k < region_count; ++k) {
      made.one.regions.push_back(
          randomEllipse(random, image_width * unit(random), image_height * unit(random)));
      for (int d = 0; d < descriptor_length; ++d) made.one.descriptors.push_back(value(random));
    }
    for (int k = 0; k < region_count; ++k) {
      EllipseRegion seen;
      const bool repeated = unit(random) < repeated_share &&
                            mapEllipse(made.h, made.one.regions[static_cast<std::size_t>(k)], seen);
      if (repeated) {
        seen.x += 1.5 * jitter(random);
        seen.y += 1.5 * jitter(random);
        seen = scaledEllipse(seen, 1 + 0.1 * jitter(random));
        const float* source = made.one.descriptor(static_cast<std::size_t>(k));
        for (int d = 0; d < descriptor_length; ++d)
          made.two.descriptors.push_back(source[d] + 0.3f * (value(random) - 0.5f));
      } else {
        seen = randomEllipse(random, image_width * unit(random), image_height * unit(random));
        for (int d = 0; d < descriptor_length; ++d) made.two.descriptors.push_back(value(random));
      }
      made.two.regions.push_back(seen);
    }
    return made;
  }();
  return pair;
}

void runEvaluation(benchmark::State& state, bool descriptors) {
  Pair pair = benchPair();
  if (!descriptors) pair.one.dimension = pair.two.dimension = 0;
  EvaluationOptions options;
  options.threads = static_cast<int>(state.range(0));
  RegionEvaluation result;
  std::string error;
  for (auto _ : state) {
    if (!evaluateRegions(pair.one, {image_width, image_height}, pair.two,
                         {image_width, image_height}, pair.h, options, result, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    // Through memory: the register form of DoNotOptimize garbles doubles on GCC.
    benchmark::ClobberMemory();
  }
  state.counters["common1"] = static_cast<double>(result.common1);
  state.counters["correspondences"] = static_cast<double>(result.correspondences.size());
  state.counters["repeatability"] = result.repeatability;
  if (descriptors) state.counters["matching_score"] = result.matchingScore;
}

void BM_EvaluateRegions(benchmark::State& state) { runEvaluation(state, false); }
BENCHMARK(BM_EvaluateRegions)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EvaluateWithDescriptors(benchmark::State& state) { runEvaluation(state, true); }
BENCHMARK(BM_EvaluateWithDescriptors)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: exact overlap of every pair of a 300 x 300 subset, no pruning.
void BM_ExhaustiveOverlapSubset(benchmark::State& state) {
  const Pair& pair = benchPair();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < subset; ++i)
      for (int j = 0; j < subset; ++j)
        sum += normalisedOverlapError(pair.one.regions[static_cast<std::size_t>(i)],
                                      pair.two.regions[static_cast<std::size_t>(j)], 30);
    benchmark::DoNotOptimize(&sum);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ExhaustiveOverlapSubset)->Unit(benchmark::kMillisecond);

// Baseline: the 9 million descriptor distances alone, on one thread.
void BM_AllDescriptorDistances(benchmark::State& state) {
  const Pair& pair = benchPair();
  for (auto _ : state) {
    float sum = 0;
    for (std::size_t i = 0; i < pair.one.size(); ++i)
      for (std::size_t j = 0; j < pair.two.size(); ++j)
        sum += squaredDescriptorDistance(pair.one.descriptor(i), pair.two.descriptor(j),
                                         descriptor_length);
    benchmark::DoNotOptimize(&sum);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AllDescriptorDistances)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace regdesc
