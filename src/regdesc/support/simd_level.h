// Which vector instruction set the library's hand-vectorised loops use. Every path
// computes each value with the same operations in the same order as the plain loop, so
// all give the same bits; the level only decides speed. Tests and benchmarks lower the
// cap to exercise and time the narrower paths.
#pragma once

namespace regdesc {

enum class SimdLevel { plain = 0, sse2 = 1, avx2 = 2, avx512 = 3 };

// The widest level the processor offers (avx512 needs AVX-512 F, avx2 needs AVX2).
SimdLevel processorSimdLevel();

// The level in use: the processor's, lowered to the cap (if one is set).
SimdLevel simdLevel();

// Caps the level for the whole process (SimdLevel::avx512 lifts the cap). Meant for
// tests and benchmarks; set it before work starts, not while other threads compute.
void capSimdLevel(SimdLevel cap);

}  // namespace regdesc
