// Throughput of the whole-image filters on a 1024 x 1024 image, in megapixels per
// second. The recursive smoothing is run at sigma 1, 4 and 16: its cost per pixel must
// not depend on sigma. A plain image copy is the baseline of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include <regdesc/filters/fixed_kernel_filters.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/image/image_content.h>

namespace {

constexpr unsigned bench_side = 1024;

// A textured test image (fixed pattern, no randomness).
void fillTexture(regdesc::ImageContent& img) {
  for (unsigned r = 0; r < img.height; ++r)
    for (unsigned c = 0; c < img.width; ++c) {
      std::uint32_t v = r * 73856093u ^ c * 19349663u;
      v = v * 1103515245u + 12345u;
      img.floatGray[r][c] = static_cast<float>((v >> 8) % 256u);
    }
}

void reportPixels(benchmark::State& state, const regdesc::ImageContent& img) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(img.size) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

void BM_CopyBaseline(benchmark::State& state) {
  regdesc::ImageContent in(bench_side, bench_side, "float"), out(bench_side, bench_side, "float");
  fillTexture(in);
  for (auto _ : state) {
    out.set(&in);
    benchmark::DoNotOptimize(out.floatGray[0]);
    benchmark::ClobberMemory();
  }
  reportPixels(state, in);
}
BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond);

void BM_RecursiveSmooth(benchmark::State& state) {
  const float sigma = static_cast<float>(state.range(0));
  regdesc::ImageContent in(bench_side, bench_side, "float"), out(bench_side, bench_side, "float");
  fillTexture(in);
  for (auto _ : state) {
    regdesc::deriche::smooth(&in, &out, sigma);
    benchmark::DoNotOptimize(out.floatGray[0]);
    benchmark::ClobberMemory();
  }
  reportPixels(state, in);
}
BENCHMARK(BM_RecursiveSmooth)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// CPU seconds of this thread: other processes on the machine do not count.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The three scales timed in turn inside one run, so that the state of the machine hits
// them alike; reports the slowest over the fastest total (1.15 at most is the aim).
void BM_RecursiveSmoothScaleSpread(benchmark::State& state) {
  const float sigmas[] = {1.0f, 4.0f, 16.0f};
  double seconds[3] = {0, 0, 0};
  regdesc::ImageContent in(bench_side, bench_side, "float"), out(bench_side, bench_side, "float");
  fillTexture(in);
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      const double start = threadSeconds();
      regdesc::deriche::smooth(&in, &out, sigmas[i]);
      benchmark::DoNotOptimize(out.floatGray[0]);
      benchmark::ClobberMemory();
      seconds[i] += threadSeconds() - start;
    }
  }
  state.counters["slowest/fastest"] =
      *std::max_element(seconds, seconds + 3) / *std::min_element(seconds, seconds + 3);
  state.counters["sigma4/sigma1"] = seconds[1] / seconds[0];
  state.counters["sigma16/sigma1"] = seconds[2] / seconds[0];
}
BENCHMARK(BM_RecursiveSmoothScaleSpread)->Unit(benchmark::kMillisecond);

void BM_RecursiveDX(benchmark::State& state) {
  regdesc::ImageContent in(bench_side, bench_side, "float"), out(bench_side, bench_side, "float");
  fillTexture(in);
  for (auto _ : state) {
    regdesc::deriche::dX(&in, &out, 2.0f);
    benchmark::DoNotOptimize(out.floatGray[0]);
    benchmark::ClobberMemory();
  }
  reportPixels(state, in);
}
BENCHMARK(BM_RecursiveDX)->Unit(benchmark::kMillisecond);

void BM_Smooth5(benchmark::State& state) {
  regdesc::ImageContent in(bench_side, bench_side, "float"), out(bench_side, bench_side, "float");
  fillTexture(in);
  for (auto _ : state) {
    regdesc::smooth5(&in, &out);
    benchmark::DoNotOptimize(out.floatGray[0]);
    benchmark::ClobberMemory();
  }
  reportPixels(state, in);
}
BENCHMARK(BM_Smooth5)->Unit(benchmark::kMillisecond);

}  // namespace
