// The orientation votes of a row, written once over Highway's vectors: this file is
// compiled again for every target by foreach_target (SSSE3, AVX2 and AVX-512; the
// levels' targets). Each lane computes what prepareVote computes, with the same
// operations in the same order, so every level gives the same bits.
#include <regdesc/descriptors/orientation_votes.h>

#include <cstddef>

// The three levels' targets and the baseline: the others would only add build time.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSE4 | HWY_AVX3_DL)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "regdesc/descriptors/orientation_votes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <regdesc/support/simd_kernel_ops-inl.h>

HWY_BEFORE_NAMESPACE();
namespace regdesc {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// The one-lane baseline (compiled, never chosen): histogramPosition itself.
template <class D, class V>
HWY_INLINE V histogramPositions(D d, V theta) {
  return hn::Set(d, histogramPosition(hn::GetLane(theta)));
}
#else
// histogramPosition of every lane: the double steps on each half of the vector.
template <class D, class V>
HWY_INLINE V histogramPositions(D d, V theta) {
  const hn::Half<D> dh;
  const hn::Repartition<double, D> dd;
  const auto pi = hn::Set(dd, angle_pi);
  const auto circle = hn::Set(dd, rounded_full_turn);
  const V shifted = hn::Combine(d, hn::DemoteTo(dh, hn::Add(hn::PromoteTo(dd, hn::UpperHalf(dh, theta)), pi)),
                                hn::DemoteTo(dh, hn::Add(hn::PromoteTo(dd, hn::LowerHalf(dh, theta)), pi)));
  const V scaled = hn::Mul(shifted, hn::Set(d, static_cast<float>(orientation_bins)));
  return hn::Combine(d, hn::DemoteTo(dh, hn::Div(hn::PromoteTo(dd, hn::UpperHalf(dh, scaled)), circle)),
                     hn::DemoteTo(dh, hn::Div(hn::PromoteTo(dd, hn::LowerHalf(dh, scaled)), circle)));
}
#endif

// prepareVote for the lanes of one vector, votes k .. k + Lanes(d) - 1.
template <bool givenPositions, class D, class V>
HWY_INLINE void votesOfVector(D d, V theta, V m, V w, float* HWY_RESTRICT low, float* HWY_RESTRICT high,
                              int* HWY_RESTRICT bin) {
  const hn::RebindToSigned<D> di;
  const V one = hn::Set(d, 1.0f);
  const auto bins = hn::Set(di, orientation_bins);
  const auto onei = hn::Set(di, 1);
  const V position = givenPositions ? theta : histogramPositions(d, theta);
  const auto valid = hn::And(position >= hn::Set(d, -1.0f), position <= hn::Set(d, orientation_bins + 1.0f));
  const V weight = hn::IfThenElseZero(hn::And(valid, m > one), m);
  const V t = hn::IfThenElseZero(valid, position);
  auto b = truncateLessOneBelowZero(di, t);  // as binPair takes it
  const V f = hn::Sub(t, hn::ConvertTo(d, b));
  b = hn::Sub(b, hn::IfThenElseZero(b > hn::Set(di, orientation_bins - 1), bins));
  b = hn::Add(b, hn::IfThenElseZero(b < hn::Zero(di), bins));
  auto next = hn::Add(b, onei);
  next = hn::IfThenZeroElse(next == bins, next);
  hn::StoreU(hn::Mul(hn::Mul(hn::Sub(one, f), weight), w), d, low);
  hn::StoreU(hn::Mul(hn::Mul(f, weight), w), d, high);
  hn::StoreInterleaved2(b, next, di, bin);
}

template <bool givenPositions>
HWY_INLINE void prepareVotes(const VoteRun* runs, int runCount, float* HWY_RESTRICT low, float* HWY_RESTRICT high,
                             int* HWY_RESTRICT bin) {
  const hn::ScalableTag<float> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  static_assert(hn::MaxLanes(d) <= vote_array_slack, "the vote arrays hold a last whole vector");
  for (int r = 0; r < runCount; ++r) {
    const float* HWY_RESTRICT m = runs[r].m;
    const float* HWY_RESTRICT theta = runs[r].theta;
    const float* HWY_RESTRICT w = runs[r].w;
    const int count = runs[r].count;
    int k = 0;
    for (; k + lanes <= count; k += lanes) {
      votesOfVector<givenPositions>(d, hn::LoadU(d, theta + k), hn::LoadU(d, m + k), hn::LoadU(d, w + k), low + k,
                                    high + k, bin + 2 * k);
    }
    if (k < count) {
#if HWY_TARGET <= HWY_AVX2
      // The last samples through loads that read only them; the lanes past count are
      // stored over the next run's votes, which are written after them.
      const auto present = hn::FirstN(d, static_cast<std::size_t>(count - k));
      votesOfVector<givenPositions>(d, hn::MaskedLoad(present, d, theta + k), hn::MaskedLoad(present, d, m + k),
                                    hn::MaskedLoad(present, d, w + k), low + k, high + k, bin + 2 * k);
#else
      // No masked loads here: the rest one at a time.
      for (; k < count; ++k) prepareVote<givenPositions>(m, theta, w, k, low, high, bin);
#endif
    }
    low += count;
    high += count;
    bin += 2 * count;
  }
}

void prepareVotesOfOrientations(const VoteRun* runs, int runCount, float* low, float* high, int* bin) {
  prepareVotes<false>(runs, runCount, low, high, bin);
}

void prepareVotesOfPositions(const VoteRun* runs, int runCount, float* low, float* high, int* bin) {
  prepareVotes<true>(runs, runCount, low, high, bin);
}

void writePositions(const float* theta, float* position, std::size_t count) {
  const hn::ScalableTag<float> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) hn::StoreU(histogramPositions(d, hn::LoadU(d, theta + i)), d, position + i);
  for (; i < count; ++i) position[i] = histogramPosition(theta[i]);
}

}  // namespace HWY_NAMESPACE
}  // namespace regdesc
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <regdesc/support/simd_kernels.h>

namespace regdesc {

namespace {

template <bool givenPositions>
void prepareVotesPlain(const VoteRun* runs, int runCount, float* low, float* high, int* bin) {
  for (int r = 0; r < runCount; ++r) {
    const VoteRun& run = runs[r];
    for (int k = 0; k < run.count; ++k) prepareVote<givenPositions>(run.m, run.theta, run.w, k, low, high, bin);
    low += run.count;
    high += run.count;
    bin += 2 * run.count;
  }
}

void prepareVotesOfOrientationsPlain(const VoteRun* runs, int runCount, float* low, float* high, int* bin) {
  prepareVotesPlain<false>(runs, runCount, low, high, bin);
}

void prepareVotesOfPositionsPlain(const VoteRun* runs, int runCount, float* low, float* high, int* bin) {
  prepareVotesPlain<true>(runs, runCount, low, high, bin);
}

void writePositionsPlain(const float* theta, float* position, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) position[i] = histogramPosition(theta[i]);
}

}  // namespace

VotePreparer votePreparer(SimdLevel level, bool givenPositions) {
  static const auto ofOrientations = REGDESC_LEVEL_KERNELS(prepareVotesOfOrientationsPlain, prepareVotesOfOrientations);
  static const auto ofPositions = REGDESC_LEVEL_KERNELS(prepareVotesOfPositionsPlain, prepareVotesOfPositions);
  return givenPositions ? ofPositions.at(level) : ofOrientations.at(level);
}

PositionWriter positionWriter(SimdLevel level) {
  static const auto writers = REGDESC_LEVEL_KERNELS(writePositionsPlain, writePositions);
  return writers.at(level);
}

}  // namespace regdesc
#endif  // HWY_ONCE
