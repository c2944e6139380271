// Region detection on examples/astronaut.png, one benchmark per detector, at one and two
// threads; the scale space alone is the baseline of the same run (every detector builds
// it once).
#include <benchmark/benchmark.h>

#include <string>

#include <regdesc/detectors/detect_regions.h>
#include <regdesc/detectors/scale_space.h>
#include <regdesc/image/image_content.h>

namespace {

// Times scale-space construction and whole detector runs on one shared picture, which is loaded on
// the first call and kept until the program ends. The baseline works on its own grey float copy,
// while the detector runs receive the shared image itself by non-const reference. The argument of
// each run is the thread count.
regdesc::ImageContent& astronaut() {
  static regdesc::ImageContent image(
      (std::string(REGDESC_SOURCE_DIR) + "/examples/astronaut.png").c_str());
  return image;
}

void BM_ScaleSpace(benchmark::State& state) {
  // Made before the loop, so the conversion to grey is not part of the baseline's time.
  regdesc::ImageContent grey(astronaut().height, astronaut().width, "float");
  grey.set(&astronaut());  // colour to grey as floats
  for (auto _ : state) {
    const regdesc::ScaleSpace space =
        regdesc::buildScaleSpace(grey, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(space.octaves.data());
  }
}
BENCHMARK(BM_ScaleSpace)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// BENCHMARK_CAPTURE supplies name from its last argument; the identifier before it only labels the
// run.
void BM_Detect(benchmark::State& state, const char* name) {
  regdesc::DetectorOptions options;
  options.name = name;
  options.threads = static_cast<int>(state.range(0));
  std::size_t count = 0;
  for (auto _ : state) {
    regdesc::FeatureList regions;
    std::string error;
    regdesc::detectRegions(astronaut(), options, regions, error);
    // Must be read before the records are deleted; the counter then shows the last iteration's
    // count.
    count = regions.size();
    // The list holds raw pointers, so each iteration frees its records, and that time is measured
    // too.
    regdesc::deleteDescriptors(regions);
  }
  state.counters["regions"] = static_cast<double>(count);
}
BENCHMARK_CAPTURE(BM_Detect, hessian_affine, "hessian-affine")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, harris_affine, "harris-affine")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, harris_hessian, "harris-hessian")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, hessian_laplace, "hessian-laplace")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, harris_laplace, "harris-laplace")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, dog, "dog")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Detect, dense, "dense")->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
