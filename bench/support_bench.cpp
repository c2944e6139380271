// Timings of the decompositions (svd, jacobi) at 2 x 2, 10 x 10 and 128 x 128, with the
// matrix product of the same size as a baseline measured in the same run, and of
// pcaBase on 10,000 records of 128 values.
#include <benchmark/benchmark.h>

#include <iostream>
#include <random>
#include <streambuf>
#include <vector>

#include <regdesc/features/pca_estimation.h>
#include <regdesc/support/matrix.h>

namespace regdesc {
namespace {

constexpr unsigned bench_seed = 2024;
constexpr int pca_records = 10000;
constexpr int pca_length = 128;
constexpr int pca_new_dim = 36;

Matrix randomMatrix(int n, bool symmetric) {
  std::mt19937 generator(bench_seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Matrix m(n, n);
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) m(i, j) = uniform(generator);
  return symmetric ? m.symmetrization() : m;
}

void BM_MatrixProduct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix a = randomMatrix(n, false);
  for (auto _ : state) {
    Matrix product = a * a;
    benchmark::DoNotOptimize(product(1, 1));
  }
}
BENCHMARK(BM_MatrixProduct)->Arg(2)->Arg(10)->Arg(128);

void BM_Svd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix a = randomMatrix(n, false);
  for (auto _ : state) {
    Matrix U, W, V;
    a.svd(U, W, V);
    benchmark::DoNotOptimize(W(1, 1));
  }
}
BENCHMARK(BM_Svd)->Arg(2)->Arg(10)->Arg(128);

void BM_Jacobi(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix a = randomMatrix(n, true);
  for (auto _ : state) {
    Vector d;
    Matrix v;
    a.jacobi(d, v);
    benchmark::DoNotOptimize(d(1));
  }
}
BENCHMARK(BM_Jacobi)->Arg(2)->Arg(10)->Arg(128);

// Discards what pcaBase writes on standard output while it is timed.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// Descriptor-like records: non-negative values driven by a few shared factors, so that
// the scatter matrix has a spread of eigenvalues as real descriptors do.
std::vector<std::vector<float>> makeDescriptors() {
  std::mt19937 generator(bench_seed);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  constexpr int factors = 8;
  std::vector<std::vector<float>> loadings(factors, std::vector<float>(pca_length));
  for (auto& loading : loadings)
    for (float& value : loading) value = normal(generator);
  std::vector<std::vector<float>> descriptors(pca_records, std::vector<float>(pca_length));
  for (auto& descriptor : descriptors) {
    float weights[factors];
    for (float& weight : weights) weight = normal(generator);
    for (int j = 0; j < pca_length; j++) {
      float value = 20.0f + 2.0f * normal(generator);
      for (int f = 0; f < factors; f++) value += weights[f] * loadings[f][j] * (8.0f / (f + 1));
      descriptor[j] = value > 0 ? value : 0;
    }
  }
  return descriptors;
}

void BM_PcaBase(benchmark::State& state) {
  const std::vector<std::vector<float>> descriptors = makeDescriptors();
  std::vector<float> eigenvalues(pca_length), mean(pca_length), base(pca_new_dim * pca_length);
  NullBuffer discard;
  for (auto _ : state) {
    state.PauseTiming();
    FeatureList list;
    for (const auto& descriptor : descriptors) {
      auto* record = new FeatureDescriptor();
      record->allocVec(pca_length);
      std::copy(descriptor.begin(), descriptor.end(), record->vec);
      list.push_back(record);
    }
    std::streambuf* console = std::cout.rdbuf(&discard);
    state.ResumeTiming();
    pcaBase(list, eigenvalues.data(), mean.data(), base.data(), pca_new_dim);
    state.PauseTiming();
    std::cout.rdbuf(console);
    deleteDescriptors(list);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PcaBase)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace regdesc
