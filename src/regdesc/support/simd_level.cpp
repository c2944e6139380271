// The processor's vector level, read once, and the process-wide cap on the default.
#include <regdesc/support/simd_level.h>

#include <algorithm>
#include <atomic>

#include <regdesc/support/x86_paths.h>

namespace regdesc {

namespace {

SimdLevel detectLevel() {
#if REGDESC_X86_PATHS
  __builtin_cpu_init();
  // All four are required: a processor with AVX-512 F that lacks one of the others falls through
  // to the AVX2 test.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq")) {
    return SimdLevel::avx512;
  }
  if (__builtin_cpu_supports("avx2")) return SimdLevel::avx2;
  return SimdLevel::sse2;
#else
  return SimdLevel::plain;
#endif
}

// Starts at the highest level, where the minimum in simdLevel changes nothing.
std::atomic<SimdLevel> level_cap{SimdLevel::avx512};

}  // namespace

SimdLevel processorSimdLevel() {
  static const SimdLevel level = detectLevel();
  return level;
}

SimdLevel simdLevel() {
  // An avx2 processor gives sse2 under an sse2 cap and stays at avx2 under an avx512 cap.
  return std::min(processorSimdLevel(), level_cap.load(std::memory_order_relaxed));
}

void capSimdLevel(SimdLevel cap) { level_cap.store(cap, std::memory_order_relaxed); }

}  // namespace regdesc
