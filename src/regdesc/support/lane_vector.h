// Width-generic lane vectors for the library's hand-vectorised kernels, and the one way a
// kernel is run at a vector level. A kernel is written once, as a class template over
// the lane count whose static run() does the work with the types and helpers below;
// runAtLevel instantiates it inside a function compiled for the level (16 lanes with
// AVX-512, 8 with AVX2, 4 with SSE2, 1 lane of plain scalar code) and the compiler lowers
// every lane operation to that instruction set. Each lane is computed by the scalar
// formula's operations in the same order (the build never fuses a multiply and an add),
// so every level gives the same bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include <regdesc/support/simd_level.h>

namespace regdesc::lanes {

template <class T, int Lanes>
struct VectorOf {
  typedef T type __attribute__((vector_size(Lanes * sizeof(T))));
};
template <class T>
struct VectorOf<T, 1> {
  using type = T;
};

// Lanes floats, 32-bit integers or doubles side by side; one lane is the plain scalar.
// Comparing two Floats gives Ints of all ones (true) or zero, usable as the condition of
// ?: (select) and with & and |.
template <int Lanes>
using Floats = typename VectorOf<float, Lanes>::type;
template <int Lanes>
using Ints = typename VectorOf<std::int32_t, Lanes>::type;
template <int Lanes>
using Doubles = typename VectorOf<double, Lanes>::type;

// Kernels and helpers take vectors by value but are always inlined into the function
// compiled for the level, so no call crosses an ABI boundary with them: the compiler's
// note on such boundaries does not apply, here or in the kernels that include this.
#pragma GCC diagnostic ignored "-Wpsabi"

#define REGDESC_LANES_INLINE [[gnu::always_inline]] inline

template <class V, class T>
REGDESC_LANES_INLINE V load(const T* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T, class V>
REGDESC_LANES_INLINE void store(T* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}


// v, opaque to the optimiser. The compiler merges a select whose operand is another
// select into one select under both conditions, the and of two comparisons, which it
// cannot form in the mask registers of the widest vectors and then computes lane by lane;
// selecting on unmerged(v) keeps each condition in a mask register of its own. Only for
// vectors of the level's width.
template <class V>
REGDESC_LANES_INLINE V unmerged(V v) {
#if defined(__x86_64__)
  if constexpr (!std::is_arithmetic_v<V>) asm("" : "+v"(v));
#endif
  return v;
}

// Every lane s (signs of zeros and NaNs kept: s - 0 is s). A constant stays a constant
// the optimiser sees (a select against zero is then a plain and); for any other value
// the zero is hidden from it, since a vector of one value folded from it would be built
// lane by lane instead of broadcast.
template <class V, class T>
REGDESC_LANES_INLINE V splat(T s) {
  if constexpr (std::is_arithmetic_v<V>) {
    return static_cast<V>(s);
  } else {
    if (__builtin_constant_p(s)) return s - V{};
    return s - unmerged(V{});
  }
}

// The lanes of a and b interleaved, a0 b0 a1 b1 ..: the lower half of the result
// (interleaveLower) and the upper half (interleaveUpper).
template <int Lanes, std::size_t... Lane>
REGDESC_LANES_INLINE Floats<Lanes> interleaveLower(Floats<Lanes> a, Floats<Lanes> b, std::index_sequence<Lane...>) {
  return __builtin_shufflevector(a, b, (Lane % 2 == 0 ? Lane / 2 : Lanes + Lane / 2)...);
}
template <int Lanes, std::size_t... Lane>
REGDESC_LANES_INLINE Floats<Lanes> interleaveUpper(Floats<Lanes> a, Floats<Lanes> b, std::index_sequence<Lane...>) {
  return __builtin_shufflevector(a, b, (Lane % 2 == 0 ? Lanes / 2 + Lane / 2 : Lanes + Lanes / 2 + Lane / 2)...);
}

// Lane-wise conversion, rounding as the scalar static_cast does: double to float to
// nearest, float to int towards zero (for values an int holds).
template <class To, class From>
REGDESC_LANES_INLINE To convert(const From& v) {
  if constexpr (std::is_arithmetic_v<From>) {
    return static_cast<To>(v);
  } else {
    return __builtin_convertvector(v, To);
  }
}

// 0, 1, .., Lanes - 1.
template <int Lanes>
REGDESC_LANES_INLINE Ints<Lanes> laneIndices() {
  if constexpr (Lanes == 1) {
    return 0;
  } else {
    Ints<Lanes> v;
    for (int i = 0; i < Lanes; ++i) v[i] = i;
    return v;
  }
}

// A vector value of the first count (< Lanes) values at p, the other lanes 0: the last
// group of a run whose memory ends at p + count. (Lane by lane rather than a copy of
// count values, which would become a library call that spills every vector register.)
template <int Lanes, class T>
REGDESC_LANES_INLINE typename VectorOf<T, Lanes>::type loadPartial(const T* p, int count) {
  T values[Lanes];
  for (int i = 0; i < Lanes; ++i) values[i] = i < count ? p[i] : T{};
  return load<typename VectorOf<T, Lanes>::type>(values);
}

// The values run[t], run[t + 1], .. of a run of count values in memory: a whole vector
// when the run has Lanes values from t, else the last values of the run in the first
// lanes and any values of the run in the others. Wide vectors load the run's last
// Lanes values and move them down, which costs two instructions instead of a loop.
template <int Lanes, class T>
REGDESC_LANES_INLINE typename VectorOf<T, Lanes>::type loadRun(const T* run, int t, int count) {
  using V = typename VectorOf<T, Lanes>::type;
  if (t + Lanes <= count) return load<V>(run + t);
  if constexpr (Lanes >= 8) {
    if (count >= Lanes) {
      const V last = load<V>(run + count - Lanes);
      return __builtin_shuffle(last, laneIndices<Lanes>() + (t + Lanes - count));
    }
  }
  return loadPartial<Lanes>(run + t, count - t);
}

// The lower or upper half of the lanes of v, and two halves joined.
template <int Lanes, std::size_t... Lane>
REGDESC_LANES_INLINE Floats<Lanes / 2> lowerHalf(Floats<Lanes> v, std::index_sequence<Lane...>) {
  return __builtin_shufflevector(v, v, Lane...);
}
template <int Lanes, std::size_t... Lane>
REGDESC_LANES_INLINE Floats<Lanes / 2> upperHalf(Floats<Lanes> v, std::index_sequence<Lane...>) {
  return __builtin_shufflevector(v, v, (Lanes / 2 + Lane)...);
}
template <int Lanes, std::size_t... Lane>
REGDESC_LANES_INLINE Floats<Lanes> joinHalves(Floats<Lanes / 2> low, Floats<Lanes / 2> high,
                                              std::index_sequence<Lane...>) {
  return __builtin_shufflevector(low, high, Lane...);
}

// op(v...) computed in double and rounded once to float, lane by lane: op takes and
// returns Doubles (a double for one lane). Wider vectors go a half at a time, which the
// processor converts to double in one step.
template <int Lanes, class Op, class... V>
REGDESC_LANES_INLINE Floats<Lanes> inDouble(Op op, V... v) {
  if constexpr (Lanes == 1) {
    return static_cast<float>(op(static_cast<double>(v)...));
  } else {
    constexpr int half = Lanes / 2;
    constexpr auto halfLanes = std::make_index_sequence<half>();
    const Floats<half> low = convert<Floats<half>>(op(convert<Doubles<half>>(lowerHalf<Lanes>(v, halfLanes))...));
    const Floats<half> high = convert<Floats<half>>(op(convert<Doubles<half>>(upperHalf<Lanes>(v, halfLanes))...));
    return joinHalves<Lanes>(low, high, std::make_index_sequence<Lanes>());
  }
}

// Stores the first count (< Lanes) lanes of v at p.
template <int Lanes, class T, class V>
REGDESC_LANES_INLINE void storePartial(T* p, const V& v, int count) {
  T values[Lanes];
  store(values, v);
  for (int i = 0; i < Lanes; ++i) {
    if (i < count) p[i] = values[i];
  }
}

#if defined(__x86_64__)
// The functions compiled for each level; Kernel<Lanes>::run must be always inlined.
template <template <int> class Kernel, class... Args>
[[gnu::target("avx512f,avx512vl,avx512bw,avx512dq")]] auto runAvx512(Args&&... args) {
  return Kernel<16>::run(std::forward<Args>(args)...);
}
template <template <int> class Kernel, class... Args>
[[gnu::target("avx2")]] auto runAvx2(Args&&... args) {
  return Kernel<8>::run(std::forward<Args>(args)...);
}
template <template <int> class Kernel, class... Args>
auto runSse2(Args&&... args) {
  return Kernel<4>::run(std::forward<Args>(args)...);
}
#endif

// Kernel<Lanes>::run(args...) at level, or at the processor's level when that is
// lower: the widest lanes the level has.
template <template <int> class Kernel, class... Args>
auto runAtLevel(SimdLevel level, Args&&... args) {
#if defined(__x86_64__)
  switch (level < processorSimdLevel() ? level : processorSimdLevel()) {
    case SimdLevel::avx512: return runAvx512<Kernel>(std::forward<Args>(args)...);
    case SimdLevel::avx2: return runAvx2<Kernel>(std::forward<Args>(args)...);
    case SimdLevel::sse2: return runSse2<Kernel>(std::forward<Args>(args)...);
    case SimdLevel::plain: break;
  }
#endif
  (void)level;
  return Kernel<1>::run(std::forward<Args>(args)...);
}

}  // namespace regdesc::lanes
