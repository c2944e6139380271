// Which vector instruction set the library's hand-vectorised loops use. Every path
// computes each value with the same operations in the same order as the plain loop, so
// all give the same bits; the level only decides speed. The SIFT sampler, the
// orientation votes and the affine resampling take the level as an argument (lowered to
// the processor's); tests and benchmarks pass each level explicitly.
#pragma once

namespace regdesc {

enum class SimdLevel { plain = 0, sse2 = 1, avx2 = 2, avx512 = 3 };

// The widest level the processor offers (avx512 needs AVX-512 F, VL, BW and DQ; avx2
// needs AVX2).
SimdLevel processorSimdLevel();

// The default level of the kernels: the processor's, lowered to the cap (if one is set).
SimdLevel simdLevel();

// Caps the default level for the whole process (SimdLevel::avx512 lifts the cap). Kept
// for the functions that take no level argument and for callers that cannot pass one;
// set it before work starts, not while other threads compute. New code passes the level
// to the kernel instead.
void capSimdLevel(SimdLevel cap);

}  // namespace regdesc
