// The one dispatch of the library's vector kernels: a table, indexed by SimdLevel, of a
// kernel's functions per instruction set. Kernels written once over Highway's vectors
// (SIFT sampler, orientation votes, affine resampling, gradient directions, distance
// search) fill it from their per-target functions with REGDESC_LEVEL_KERNELS, in the
// part of their source compiled once (after foreach_target); kernels written over lane
// vectors with target attributes (the recursive Gaussian) fill it directly.
#pragma once

#include <hwy/highway.h>

#include <regdesc/support/simd_level.h>

namespace regdesc {

// The Highway target that runs each level: SSSE3 (128-bit) for sse2, AVX2 for avx2,
// AVX3 (AVX-512 F, VL, DQ, BW) for avx512.
constexpr long long sse2_level_target = HWY_SSSE3;
constexpr long long avx2_level_target = HWY_AVX2;
constexpr long long avx512_level_target = HWY_AVX3;

// Kernels (function pointers of type Fn) by level. A level whose target was not compiled
// or that the processor lacks runs the kernel of the level below it; plain is the
// scalar loop.
template <typename Fn>
class LevelKernels {
 public:
  LevelKernels(Fn plain, Fn sse2, Fn avx2, Fn avx512) {
    const long long supported = hwy::SupportedTargets();
    const Fn compiled[] = {plain, sse2, avx2, avx512};
    const long long target[] = {0, sse2_level_target, avx2_level_target, avx512_level_target};
    byLevel_[0] = plain;
    for (int level = 1; level < levels; ++level) {
      const bool usable = compiled[level] != nullptr && (supported & target[level]) != 0;
      byLevel_[level] = usable ? compiled[level] : byLevel_[level - 1];
    }
  }
  // The kernel of level (which callers lower to the processor's).
  Fn at(SimdLevel level) const { return byLevel_[static_cast<int>(level)]; }

 private:
  static constexpr int levels = 4;
  Fn byLevel_[levels];
};

}  // namespace regdesc

// The function name of a kernel source's namespace for each level's target, or nullptr
// where the source did not compile that target.
#if HWY_TARGETS & HWY_SSSE3
#define REGDESC_SSE2_LEVEL_KERNEL(name) &N_SSSE3::name
#else
#define REGDESC_SSE2_LEVEL_KERNEL(name) nullptr
#endif
#if HWY_TARGETS & HWY_AVX2
#define REGDESC_AVX2_LEVEL_KERNEL(name) &N_AVX2::name
#else
#define REGDESC_AVX2_LEVEL_KERNEL(name) nullptr
#endif
#if HWY_TARGETS & HWY_AVX3
#define REGDESC_AVX512_LEVEL_KERNEL(name) &N_AVX3::name
#else
#define REGDESC_AVX512_LEVEL_KERNEL(name) nullptr
#endif

// The LevelKernels of kernel name (compiled per target) over the scalar loop plain.
#define REGDESC_LEVEL_KERNELS(plain, name)                                                 \
  ::regdesc::LevelKernels<decltype(&plain)>(&plain, REGDESC_SSE2_LEVEL_KERNEL(name),      \
                                            REGDESC_AVX2_LEVEL_KERNEL(name),              \
                                            REGDESC_AVX512_LEVEL_KERNEL(name))

