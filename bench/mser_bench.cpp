// Speed of the MSER detector on grey photograph mosaics (mser_mosaic.h) from 0.5 to 12
// megapixels: the component tree of one polarity alone, and the whole detection of both
// polarities. Counters give nanoseconds per pixel, which stays flat when the cost is
// linear in the pixel count. Copying the image once (a fixed cost per pixel) is the
// baseline of the same run.
#include <benchmark/benchmark.h>
#include <regdesc/detectors/mser.h>
#include <regdesc/detectors/mser_component_tree.h>

#include <cstring>
#include <string>
#include <vector>

#include "mser_mosaic.h"

namespace {

const mser_bench::GreyPhoto& mosaic(unsigned width, unsigned height) {
  static std::vector<std::unique_ptr<mser_bench::GreyPhoto>> cache;
  for (const auto& photo : cache) {
    if (photo->width == width && photo->height == height) return *photo;
  }
  cache.push_back(std::make_unique<mser_bench::GreyPhoto>(mser_bench::photoMosaic(width, height)));
  return *cache.back();
}

void setPixelCounters(benchmark::State& state, const mser_bench::GreyPhoto& photo) {
  const double pixels = static_cast<double>(photo.levels.size());
  state.counters["ns_per_pixel"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}

void BM_CopyImage(benchmark::State& state) {
  const auto& photo =
      mosaic(static_cast<unsigned>(state.range(0)), static_cast<unsigned>(state.range(1)));
  std::vector<std::uint8_t> copy(photo.levels.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), photo.levels.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
  setPixelCounters(state, photo);
}

void BM_ComponentTree(benchmark::State& state) {
  const auto& photo =
      mosaic(static_cast<unsigned>(state.range(0)), static_cast<unsigned>(state.range(1)));
  regdesc::ComponentTree tree;
  for (auto _ : state) {
    regdesc::buildComponentTree(photo.levels.data(), photo.width, photo.height, false, 60,
                                static_cast<std::uint32_t>(photo.levels.size() / 4), tree);
    benchmark::DoNotOptimize(tree.nodes.data());
  }
  state.counters["nodes"] = static_cast<double>(tree.nodes.size());
  setPixelCounters(state, photo);
}

void BM_DetectMserRegions(benchmark::State& state) {
  const auto& photo =
      mosaic(static_cast<unsigned>(state.range(0)), static_cast<unsigned>(state.range(1)));
  const regdesc::MserOptions options;
  std::vector<regdesc::MserRegion> regions;
  std::string error;
  for (auto _ : state) {
    if (!regdesc::detectMserRegions(photo.levels.data(), photo.width, photo.height, options,
                                    regions, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["regions"] = static_cast<double>(regions.size());
  setPixelCounters(state, photo);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({800, 640})->Args({2000, 1500})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CopyImage)->Apply(sizes);
BENCHMARK(BM_ComponentTree)->Apply(sizes);
BENCHMARK(BM_DetectMserRegions)->Apply(sizes);

}  // namespace
