// Operations shared by the Highway kernels (orientation votes, SIFT grid sampler, affine
// resampling), included by each kernel source inside its per-target compilation.
// The guard toggles with each target, as Highway's own -inl headers do.
#if defined(REGDESC_SUPPORT_SIMD_KERNEL_OPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef REGDESC_SUPPORT_SIMD_KERNEL_OPS_INL_H_
#undef REGDESC_SUPPORT_SIMD_KERNEL_OPS_INL_H_
#else
#define REGDESC_SUPPORT_SIMD_KERNEL_OPS_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace regdesc {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Truncation towards zero of whole vectors whose lanes that matter lie well inside the
// int range: the conversion instruction alone, without ConvertTo's fix-up of
// overflowing lanes (four more operations a vector).
template <class DI, class V>
HWY_INLINE hn::VFromD<DI> truncateInRange(DI di, V v) {
#if HWY_TARGET == HWY_AVX3
  (void)di;
  return hn::VFromD<DI>{_mm512_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_AVX2
  (void)di;
  return hn::VFromD<DI>{_mm256_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_SSE4
  (void)di;
  return hn::VFromD<DI>{_mm_cvttps_epi32(v.raw)};
#else
  return hn::ConvertTo(di, v);
#endif
}

// static_cast<int>(v) - (v < 0) of every lane (the floor, but -1 for v = -1 gives -2):
// truncation, plus the comparison's mask, whose lanes are -1.
template <class DI, class V>
HWY_INLINE hn::VFromD<DI> truncateLessOneBelowZero(DI di, V v) {
  const hn::RebindToFloat<DI> d;
  return hn::Add(truncateInRange(di, v), hn::VecFromMask(di, hn::RebindMask(di, v < hn::Zero(d))));
}

}  // namespace HWY_NAMESPACE
}  // namespace regdesc
HWY_AFTER_NAMESPACE();

#endif  // include guard
