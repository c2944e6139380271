// Timings of exact descriptor matching: the search on random SIFT-like byte sets and on
// float sets, at every instruction set the processor runs, against the plain double
// loop as a baseline measured in the same run; reading a descriptor file against the
// feature file reader; formatting the matches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <regdesc/features/feature_text_file.h>
#include <regdesc/matching/descriptor_matching.h>
#include <regdesc/matching/descriptor_set.h>
#include <regdesc/matching/distance_kernel.h>
#include <regdesc/matching/match_file.h>
#include <regdesc/support/general_format.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {
namespace {

// The first set takes this seed and the second takes it plus one, so the two sets differ yet
// repeat from run to run. The matcher and the plain loop therefore work on identical data for the
// same count and kind.
constexpr unsigned bench_seed = 2024;
constexpr int sift_length = 128;
constexpr int file_records = 10000;

// The same count, kind and seed give the same set. Values lie record after record, so record i
// starts at i * sift_length, the indexing that plainLoop and siftFile rely on.
DescriptorSet randomSet(std::size_t count, bool bytes, unsigned seed) {
  std::mt19937 generator(seed);
  // SIFT values are small most of the time: a skewed distribution like real ones.
  std::uniform_int_distribution<int> byteValue(0, 255);
  std::uniform_real_distribution<float> floatValue(-1.0f, 1.0f);
  std::vector<float> values(count * sift_length);
  for (float& v : values) {
    // The product of two draws divided by 255 stays within 0 to 255 and leans towards small
    // values: 100 and 100 give 39, 255 and 255 give 255. The integer division keeps the values
    // whole, as a byte set needs.
    v = bytes ? static_cast<float>(byteValue(generator) * byteValue(generator) / 255) : floatValue(generator);
  }
  return descriptorSetFromValues(sift_length, std::move(values));
}

// Both sets are built before the timed loop, so only the search is measured.
void matchBench(benchmark::State& state, bool bytes, regdesc::SimdLevel level) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const DescriptorSet set1 = randomSet(count, bytes, bench_seed);
  const DescriptorSet set2 = randomSet(count, bytes, bench_seed + 1);
  MatchOptions options;
  // One thread, so that the rate compares with the single-threaded plainLoop.
  options.threads = 1;
  options.level = level;
  std::vector<DescriptorMatch> matches;
  std::string message;
  for (auto _ : state) {
    matchDescriptors(set1, set2, options, matches, message);
    benchmark::DoNotOptimize(matches.data());
  }
  // The pairs of one iteration, which the library multiplies by the iterations and divides by the
  // time: 1000 x 1000 pairs in 10 ms show as 1e8 pairs/s.
  state.counters["pairs/s"] =
      benchmark::Counter(static_cast<double>(count * count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MatchBytes(benchmark::State& state) { matchBench(state, true, regdesc::simdLevel()); }
BENCHMARK(BM_MatchBytes)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_MatchFloats(benchmark::State& state) { matchBench(state, false, regdesc::simdLevel()); }
BENCHMARK(BM_MatchFloats)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The baseline: every pair by the plain loop, first and second kept on the way.
void plainLoop(benchmark::State& state, bool bytes) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const DescriptorSet set1 = randomSet(count, bytes, bench_seed);
  const DescriptorSet set2 = randomSet(count, bytes, bench_seed + 1);
  for (auto _ : state) {
    // Every record's two best distances flow into this sum, which keeps the compiler from dropping
    // the loops.
    double checksum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Starting at infinity lets the first candidate always become the best; with a single
      // candidate, second stays infinite.
      double first = INFINITY, second = INFINITY;
      for (std::size_t j = 0; j < count; ++j) {
        double d = 0;
        if (bytes) {
          // At most 128 * 255 * 255 = 8323200, so 32 bits cannot overflow. The distance stays
          // squared, which leaves the ranking unchanged.
          std::int32_t sum = 0;
          for (int k = 0; k < sift_length; ++k) {
            const std::int32_t diff = set1.bytes[i * sift_length + k] - set2.bytes[j * sift_length + k];
            sum += diff * diff;
          }
          d = sum;
        } else {
          float sum = 0;
          for (int k = 0; k < sift_length; ++k) {
            const float diff = set1.values[i * sift_length + k] - set2.values[j * sift_length + k];
            sum += diff * diff;
          }
          d = sum;
        }
        // The old best moves down before it is replaced. An equal distance fails this test and
        // goes to second: 5, 3, 3, 4 ends with 3 and 3.
        if (d < first) {
          second = first;
          first = d;
        } else if (d < second) {
          second = d;
        }
      }
      checksum += first + second;
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.counters["pairs/s"] =
      benchmark::Counter(static_cast<double>(count * count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainLoopBytes(benchmark::State& state) { plainLoop(state, true); }
BENCHMARK(BM_PlainLoopBytes)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PlainLoopFloats(benchmark::State& state) { plainLoop(state, false); }
BENCHMARK(BM_PlainLoopFloats)->Arg(1000)->Unit(benchmark::kMillisecond);

// The byte and float search at each vector level the processor runs, named by the
// instruction set that runs it.
const bool registered_levels = [] {
  // Runs during static initialisation, so the benchmarks are registered before main starts. The
  // loop needs the levels to be numbered without gaps from 0.
  for (int l = 0; l <= static_cast<int>(regdesc::processorSimdLevel()); ++l) {
    const auto level = static_cast<regdesc::SimdLevel>(l);
    const std::string name = regdesc::distanceKernelTarget(level);
    // The level is captured by value because the benchmark runs long after this loop has ended.
    benchmark::RegisterBenchmark(("BM_MatchBytesAt/" + name).c_str(),
                                 [level](benchmark::State& state) { matchBench(state, true, level); })
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_MatchFloatsAt/" + name).c_str(),
                                 [level](benchmark::State& state) { matchBench(state, false, level); })
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond);
  }
  // The value itself carries nothing; it gives the initialiser a constant to fill, so that the
  // registration runs.
  return true;
}();

// A descriptor file of file_records SIFT-like records, as the descriptor tool writes it.
const std::string& siftFile() {
  // Written on the first call only; later calls return the same path, so both readers are timed on
  // one file.
  static const std::string path = [] {
    const std::string name = "/tmp/regdesc_match_bench.sift";
    const DescriptorSet set = randomSet(file_records, true, bench_seed);
    std::ofstream out(name);
    out << sift_length << "\n" << file_records << "\n";
    char number[general_format_max_chars];
    for (int i = 0; i < file_records; ++i) {
      // Centre x cycles from 100.5 to 399.5. Equal outer terms with 0 between them describe a
      // circle, of radius 1 / sqrt(0.00080369), about 35.3.
      out << 100.5 + i % 300 << " " << 200.25 << " 0.00080369 0 0.00080369 ";
      for (int k = 0; k < sift_length; ++k) {
        out << ' ';
        // formatGeneral returns the end of the text it wrote, so subtracting the start of the
        // buffer gives the length; no terminating zero is needed.
        out.write(number,
                  formatGeneral(number, set.values[static_cast<std::size_t>(i) * sift_length + k]) - number);
      }
      out << "\n";
    }
    // The stream is destroyed on return, which flushes and closes the file before a reader opens
    // it.
    return name;
  }();
  return path;
}

void BM_ReadDescriptorSet(benchmark::State& state) {
  // Fetched ahead of the loop, so that creating the file is not timed.
  const std::string& path = siftFile();
  for (auto _ : state) {
    // A fresh set per iteration, so its allocation and release count towards the reading time.
    DescriptorSet set;
    std::string message;
    readDescriptorSet(path.c_str(), set, message);
    benchmark::DoNotOptimize(set.values.data());
  }
  state.counters["records/s"] =
      benchmark::Counter(file_records, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadDescriptorSet)->Unit(benchmark::kMillisecond);

// Baseline: the feature file reader on the same file.
void BM_LoadFeatures(benchmark::State& state) {
  const std::string& path = siftFile();
  for (auto _ : state) {
    FeatureList features;
    loadFeatures(path.c_str(), features, 1);
    benchmark::DoNotOptimize(features.data());
    // Released inside the timed loop, matching BM_ReadDescriptorSet, where the set's destruction
    // is timed too.
    deleteDescriptors(features);
  }
  state.counters["records/s"] =
      benchmark::Counter(file_records, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadFeatures)->Unit(benchmark::kMillisecond);

void BM_FormatMatches(benchmark::State& state) {
  std::vector<DescriptorMatch> matches(file_records);
  for (int i = 0; i < file_records; ++i) {
    // 7 shares no factor with 10000, so each second index occurs exactly once, in scattered order:
    // 1429 pairs with 3. The square roots mostly have long fractions, such as 223.606..., which
    // gives the formatter full-length numbers.
    matches[i] = {static_cast<std::size_t>(i), static_cast<std::size_t>(i * 7 % file_records),
                  std::sqrt(50000.0 + i), std::sqrt(60000.0 + i)};
  }
  // The text is built and freed in each iteration, so its allocation is part of the figure.
  for (auto _ : state) benchmark::DoNotOptimize(formatMatches(matches).size());
  state.counters["matches/s"] =
      benchmark::Counter(file_records, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FormatMatches)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace regdesc
