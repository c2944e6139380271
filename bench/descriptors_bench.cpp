// Throughput of the patch descriptors on a normalised 21 x 21 patch, in descriptors
// per second. The SIFT of the same patch (computeSift's patch form) is the baseline of
// the same run: compare the rates against BM_SiftBaseline.
#include <benchmark/benchmark.h>

#include <cstdint>

#include <regdesc/descriptors/cross_correlation.h>
#include <regdesc/descriptors/differential_invariants.h>
#include <regdesc/descriptors/local_jets.h>
#include <regdesc/descriptors/moments.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/spin_image.h>
#include <regdesc/descriptors/symmetric_sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace {

using regdesc::FeatureDescriptor;
using regdesc::ImageContent;
using Descriptor = void (*)(ImageContent*, FeatureDescriptor*);

// A textured patch (fixed pattern), normalised under the disc mask as the region
// pipeline leaves it.
ImageContent* makePatch() {
  regdesc::initPatchMask(21);
  ImageContent* patch = new ImageContent(21, 21, "float");
  for (unsigned r = 0; r < 21; ++r)
    for (unsigned c = 0; c < 21; ++c) {
      std::uint32_t v = r * 73856093u ^ c * 19349663u;
      v = v * 1103515245u + 12345u;
      patch->floatGray[r][c] = static_cast<float>((v >> 8) % 256u);
    }
  regdesc::normalize(patch, 10, 10, 10.0f);
  return patch;
}

void reportDescriptors(benchmark::State& state) {
  state.counters["descriptors/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void runDescriptor(benchmark::State& state, Descriptor descriptor) {
  ImageContent* patch = makePatch();
  FeatureDescriptor record;
  for (auto _ : state) {
    descriptor(patch, &record);
    benchmark::DoNotOptimize(record.vec);
    benchmark::ClobberMemory();
  }
  reportDescriptors(state);
  delete patch;
  regdesc::patch_mask->set(1.0f);
}

void patchSift(ImageContent* patch, FeatureDescriptor* record) { regdesc::computeSift(patch, record); }

void BM_SiftBaseline(benchmark::State& state) { runDescriptor(state, patchSift); }
BENCHMARK(BM_SiftBaseline);

void BM_Moments(benchmark::State& state) { runDescriptor(state, regdesc::computeMoments); }
BENCHMARK(BM_Moments);

void BM_LocalJet(benchmark::State& state) { runDescriptor(state, regdesc::computeJLA); }
BENCHMARK(BM_LocalJet);

void BM_DifferentialInvariants(benchmark::State& state) { runDescriptor(state, regdesc::computeKoen); }
BENCHMARK(BM_DifferentialInvariants);

void BM_SpinImage(benchmark::State& state) { runDescriptor(state, regdesc::computeSpin); }
BENCHMARK(BM_SpinImage);

void BM_CrossCorrelation(benchmark::State& state) { runDescriptor(state, regdesc::computeCC); }
BENCHMARK(BM_CrossCorrelation);

// Mirroring a computed SIFT record (twice per iteration, so the record stays the same).
void BM_SymmetricSiftTwice(benchmark::State& state) {
  ImageContent* patch = makePatch();
  FeatureDescriptor record;
  regdesc::computeSift(patch, &record);
  for (auto _ : state) {
    regdesc::symmetricSift(&record, 640.0f);
    regdesc::symmetricSift(&record, 640.0f);
    benchmark::DoNotOptimize(record.vec);
    benchmark::ClobberMemory();
  }
  reportDescriptors(state);
  delete patch;
  regdesc::patch_mask->set(1.0f);
}
BENCHMARK(BM_SymmetricSiftTwice);

}  // namespace
