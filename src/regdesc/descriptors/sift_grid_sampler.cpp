// Fast SIFT-grid sampling, written once over lane vectors and run at the caller's
// vector level: grid positions a row at a time, the bin shares of a row's samples a
// vector at a time, then their additions in sample order on a padded histogram whose
// cells stay in registers while consecutive samples fall in the same cells.
#include <regdesc/descriptors/sift_grid_sampler.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <regdesc/support/lane_vector.h>

namespace regdesc {

namespace {

using lanes::convert;
using lanes::load;
using lanes::splat;
using lanes::store;

// The SIFT grid (4 x 4 cells of 8 bins) with one spare cell on every side, so that
// shares falling just outside the grid need no test: they land in the spare cells,
// which are dropped. Every grid bin receives exactly the additions PlaceInIndex would
// make, in the same order, so the sums are identical.
constexpr int padded_side = sift_index_size + 2;
constexpr int padded_bins = padded_side * padded_side * sift_ori_bins;
constexpr int next_column = sift_ori_bins;
constexpr int next_row = padded_side * sift_ori_bins;

// Room past the last sample of a row for one more vector of the widest level.
constexpr int lane_room = 16;

inline float* paddedCell(float* bins, int r, int c) {
  return bins + ((r + 1) * padded_side + (c + 1)) * sift_ori_bins;
}

// Per-window scratch rows, kept between calls so that no sample allocates. The column
// arrays are indexed by column offset; the sample arrays by the samples of a row that
// fall inside the grid, in column order.
struct SamplerScratch {
  std::vector<float> sinColumn, cosColumn, rx, cx;
  std::vector<float> m;  // magnitudes weighted by the mask
  // Per sample: the four cell weights w00, w01, w10, w11 (its shares of the cells (ri,
  // ci), (ri, ci + 1), (ri + 1, ci), (ri + 1, ci + 1) before the orientation split), the
  // orientation factors keep = 1 - fo and fo side by side, and its first bin: the cell
  // (ri, ci) in the padded grid plus oi mod 8. A bin's share is the product of its cell
  // weight and its orientation factor, the very product PlaceInIndex forms.
  std::vector<float> w00, w01, w10, w11, factors;
  std::vector<std::int32_t> first;

  void resize(int columns) {
    const std::size_t n = static_cast<std::size_t>(columns) + lane_room;
    for (std::vector<float>* v : {&sinColumn, &cosColumn, &rx, &cx, &m, &w00, &w01, &w10, &w11}) {
      if (v->size() < n) v->resize(n);
    }
    if (factors.size() < 2 * n) factors.resize(2 * n);
    if (first.size() < n) first.resize(n);
  }
};

// The orientation lanes of a cell that a sample with first bin o touches: o takes the
// factor keep, (o + 1) mod 8 the factor fo. factor: which of the pair (keep, fo) each
// lane takes; touched: all bits set in the two lanes; untouched: the bits of -0 in the
// other lanes.
struct OrientationLanes {
  std::int32_t factor[sift_ori_bins][sift_ori_bins];
  std::int32_t touched[sift_ori_bins][sift_ori_bins];
  std::int32_t untouched[sift_ori_bins][sift_ori_bins];
  constexpr OrientationLanes() : factor(), touched(), untouched() {
    for (int o = 0; o < sift_ori_bins; ++o) {
      const int next = (o + 1) % sift_ori_bins;
      for (int lane = 0; lane < sift_ori_bins; ++lane) {
        const bool used = lane == o || lane == next;
        factor[o][lane] = lane == next ? 1 : 0;
        touched[o][lane] = used ? -1 : 0;
        untouched[o][lane] = used ? 0 : static_cast<std::int32_t>(0x80000000u);
      }
    }
  }
};
constexpr OrientationLanes orientation_lanes;

// One descriptor's sampling with Lanes samples per vector.
template <int Lanes>
struct GridSampling {
  using F = lanes::Floats<Lanes>;
  using I = lanes::Ints<Lanes>;

  // Grid index of a grid position v > -1: floor(v), written as the grid has always
  // computed it (a negative v gives the integer part of v - 1, which is -1 here).
  REGDESC_LANES_INLINE static I gridIndex(F v) {
    const I truncated = convert<I>(v);
    return v < splat<F>(0.0f) ? truncated - 1 : truncated;
  }

  // (float)((double)a * (1.0 - (double)f)): the product rounded once in double, then to
  // float.
  REGDESC_LANES_INLINE static F mulOneMinusInDouble(F a, F f) {
    return lanes::inDouble<Lanes>([](auto da, auto df) [[gnu::always_inline]] { return da * (1.0 - df); }, a, f);
  }

  // The row's grid positions rx = b (cs dy - sn dx) + 1.5 and cx = b (cs dx + sn dy) + 1.5
  // for columns 0 .. columns - 1 (sinColumn, cosColumn: sn dx and cs dx), with the float
  // operations of the plain loop. The grid offset 1.5 is added in float: for a float v,
  // v + 1.5 rounded once to float equals v + 1.5 rounded to double and then to float
  // (the double sum is exact unless |v| < 2^-30, where both give 1.5).
  // Also finds the first and the last column inside the grid (kLast < kFirst when none
  // is): plain code scans from both ends, vectors keep the least and the greatest column
  // inside, lane by lane.
  REGDESC_LANES_INLINE static void positions(SamplerScratch& s, int columns, float b, float csdy, float sndy,
                                             int& kFirst, int& kLast) {
    constexpr float h = (sift_index_size - 1) / 2.0f;
    constexpr float upper = static_cast<float>(sift_index_size);
    float* rx = s.rx.data();
    float* cx = s.cx.data();
    if constexpr (Lanes == 1) {
      for (int k = 0; k < columns; ++k) {
        rx[k] = b * (csdy - s.sinColumn[k]) + h;
        cx[k] = b * (s.cosColumn[k] + sndy) + h;
      }
      const auto insideGrid = [&](int k) { return rx[k] > -1 && rx[k] < upper && cx[k] > -1 && cx[k] < upper; };
      kFirst = 0;
      while (kFirst < columns && !insideGrid(kFirst)) ++kFirst;
      kLast = columns - 1;
      while (kLast >= kFirst && !insideGrid(kLast)) --kLast;
    } else {
      const F lower = splat<F>(-1.0f), top = splat<F>(upper);
      const I none = splat<I>(columns);
      const I nothing = splat<I>(-1);
      I least = none, greatest = nothing;
      for (int k = 0; k < columns; k += Lanes) {
        const F r = b * (csdy - load<F>(s.sinColumn.data() + k)) + h;
        const F c = b * (load<F>(s.cosColumn.data() + k) + sndy) + h;
        store(rx + k, r);
        store(cx + k, c);
        const I column = lanes::laneIndices<Lanes>() + k;
        I inside;  // the column where it is inside the grid, else none
        if constexpr (Lanes >= 16) {
          // One condition per select: mask registers cannot hold the and of two.
          inside = lanes::unmerged(column < none ? column : none);
          inside = lanes::unmerged(r > lower ? inside : none);
          inside = lanes::unmerged(r < top ? inside : none);
          inside = lanes::unmerged(c > lower ? inside : none);
          inside = c < top ? inside : none;
        } else {
          inside = (column < none) & (r > lower) & (r < top) & (c > lower) & (c < top) ? column : none;
        }
        least = inside < least ? inside : least;
        const I insideOrNothing = lanes::unmerged(inside != none ? inside : nothing);
        greatest = insideOrNothing > greatest ? insideOrNothing : greatest;
      }
      std::int32_t leastLanes[Lanes], greatestLanes[Lanes];
      store(leastLanes, least);
      store(greatestLanes, greatest);
      kFirst = columns;
      kLast = -1;
      for (int lane = 0; lane < Lanes; ++lane) {
        kFirst = std::min(kFirst, leastLanes[lane]);
        kLast = std::max(kLast, greatestLanes[lane]);
      }
    }
  }

  // PlaceInIndex's arithmetic for the count samples of a row inside the grid (weighted
  // magnitudes m, orientations ori, positions from rx, cx), into the scratch arrays. Only
  // the samples that exist are read.
  // Returns whether every weighted magnitude of the row was finite with a clear sign bit
  // (vectors that hold a cell only; else false), which makes every cell weight so.
  REGDESC_LANES_INLINE static bool shares(SamplerScratch& s, const float* m, const float* ori,
                                          const float* rx, const float* cx, int count, float angle) {
    using U = typename lanes::VectorOf<std::uint32_t, Lanes>::type;
    U largestBits = splat<U>(0u);
    const F zero = splat<F>(0.0f), range = splat<F>(sift_range);
    for (int t = 0; t < count; t += Lanes) {
      const F orientation = lanes::loadRun<Lanes>(ori, t, count);
      const F magnitude = lanes::loadRun<Lanes>(m, t, count);
      F o = orientation - angle;
      o = o + (o < zero ? range : zero);  // one turn at most
      // Orientations outside [0, 2 pi] (not a number) add nothing: their shares become 0.
      F mt;
      if constexpr (Lanes >= 16) {
        // One condition per select: mask registers cannot hold the and of two.
        const F positiveMagnitude = lanes::unmerged(o >= zero ? magnitude : zero);
        const F positiveO = lanes::unmerged(o >= zero ? o : zero);
        mt = o <= range ? positiveMagnitude : zero;
        o = o <= range ? positiveO : zero;
      } else {
        const auto usable = (o >= zero) & (o <= range);
        mt = usable ? magnitude : zero;
        o = usable ? o : zero;
      }
      if constexpr (Lanes >= sift_ori_bins) {
        const U bits = reinterpret_cast<U>(mt);
        largestBits = bits > largestBits ? bits : largestBits;
      }
      const F r = load<F>(rx + t), c = load<F>(cx + t);
      const F ob = splat<F>(static_cast<float>(sift_ori_bins)) * o / range;
      const I ri = gridIndex(r), ci = gridIndex(c), oi = convert<I>(ob);
      const F fr = r - convert<F>(ri);
      const F fc = c - convert<F>(ci);
      const F fo = ob - convert<F>(oi);
      // Kept in double: these products are rounded once, to float. (A product of two
      // floats is exact in double, so m * fr and wr * fc are plain float products.)
      const F wr0 = mulOneMinusInDouble(mt, fr);
      const F wr1 = mt * fr;
      store(s.w00.data() + t, mulOneMinusInDouble(wr0, fc));
      store(s.w01.data() + t, wr0 * fc);
      store(s.w10.data() + t, mulOneMinusInDouble(wr1, fc));
      store(s.w11.data() + t, wr1 * fc);
      const F keep = splat<F>(1.0f) - fo;
      if constexpr (Lanes == 1) {
        s.factors[2 * t] = keep;
        s.factors[2 * t + 1] = fo;
      } else {
        constexpr auto lane_sequence = std::make_index_sequence<Lanes>();
        store(s.factors.data() + 2 * t, lanes::interleaveLower<Lanes>(keep, fo, lane_sequence));
        store(s.factors.data() + 2 * t + Lanes, lanes::interleaveUpper<Lanes>(keep, fo, lane_sequence));
      }
      // oi is 0..8; bin 8 is bin 0. For oi = 8 the share fo of the next bin is 0.
      const I cell = ((ri + 1) * padded_side + (ci + 1)) * sift_ori_bins;
      store(s.first.data() + t, cell + (oi & (sift_ori_bins - 1)));
    }
    if constexpr (Lanes >= sift_ori_bins) {
      constexpr std::uint32_t infinity_bits = 0x7f800000u;  // and above: NaN, or sign bit set
      std::uint32_t laneBits[Lanes];
      store(laneBits, largestBits);
      std::uint32_t largest = 0;
      for (int lane = 0; lane < Lanes; ++lane) largest = std::max(largest, laneBits[lane]);
      return largest < infinity_bits;
    } else {
      return false;
    }
  }

  // Adds the shares of the row's count samples to bins (the padded grid), in sample
  // order. With vectors that hold a cell, the four cells a sample touches stay in
  // registers while consecutive samples touch the same four; a cell's two shares are added
  // in lanes o and o + 1 and -0 in the others (adding -0 leaves every value as it is: +0,
  // -0, NaN and infinities included), so every bin receives exactly the additions of the
  // plain loop in the same order.
  // signSafe: every cell weight of the row is finite with a clear sign bit and no bin
  // holds -0, so the lanes a sample does not touch may take an added 0 w = +0 instead.
  REGDESC_LANES_INLINE static void add(float* bins, const SamplerScratch& s, int count, bool signSafe) {
    const float* w00 = s.w00.data();
    const float* w01 = s.w01.data();
    const float* w10 = s.w10.data();
    const float* w11 = s.w11.data();
    const float* factors = s.factors.data();
    const std::int32_t* first = s.first.data();
    if constexpr (Lanes < sift_ori_bins) {
      // Vectors narrower than a cell: bin by bin.
      for (int t = 0; t < count; ++t) {
        const int o = first[t] & (sift_ori_bins - 1);
        float* b0 = bins + first[t];
        float* b1 = bins + (first[t] - o) + ((o + 1) & (sift_ori_bins - 1));
        const float keep = factors[2 * t], fo = factors[2 * t + 1];
        b0[0] += w00[t] * keep;
        b1[0] += w00[t] * fo;
        b0[next_column] += w01[t] * keep;
        b1[next_column] += w01[t] * fo;
        b0[next_row] += w10[t] * keep;
        b1[next_row] += w10[t] * fo;
        b0[next_row + next_column] += w11[t] * keep;
        b1[next_row + next_column] += w11[t] * fo;
      }
    } else {
      using Cell = lanes::Floats<sift_ori_bins>;
      using CellLanes = lanes::Ints<sift_ori_bins>;
      int base = first[0] & ~(sift_ori_bins - 1);
      Cell c00 = load<Cell>(bins + base), c01 = load<Cell>(bins + base + next_column);
      Cell c10 = load<Cell>(bins + base + next_row), c11 = load<Cell>(bins + base + next_row + next_column);
      for (int t = 0; t < count; ++t) {
        const int here = first[t] & ~(sift_ori_bins - 1), o = first[t] & (sift_ori_bins - 1);
        if (here != base) {
          store(bins + base, c00);
          store(bins + base + next_column, c01);
          store(bins + base + next_row, c10);
          store(bins + base + next_row + next_column, c11);
          base = here;
          c00 = load<Cell>(bins + base);
          c01 = load<Cell>(bins + base + next_column);
          c10 = load<Cell>(bins + base + next_row);
          c11 = load<Cell>(bins + base + next_row + next_column);
        }
        const CellLanes touched = load<CellLanes>(orientation_lanes.touched[o]);
        // Lanes 0 and 1 of the pair are keep and fo; the others are not used.
        const Cell pair = load<Cell>(factors + 2 * t);
        const Cell f = __builtin_shuffle(pair, load<CellLanes>(orientation_lanes.factor[o]));
        if (signSafe) {
          // Factor +0 in the other lanes: they add 0 w = +0, which leaves a bin that is not
          // -0 as it is.
          const Cell touchedFactors = reinterpret_cast<Cell>(reinterpret_cast<CellLanes>(f) & touched);
          c00 += touchedFactors * w00[t];
          c01 += touchedFactors * w01[t];
          c10 += touchedFactors * w10[t];
          c11 += touchedFactors * w11[t];
        } else {
          // The shares in the two lanes, -0 in the others (which leaves any value as it
          // is): no select waits for the sums.
          const CellLanes untouched = load<CellLanes>(orientation_lanes.untouched[o]);
          const auto shares = [&](float w) [[gnu::always_inline]] {
            return reinterpret_cast<Cell>((reinterpret_cast<CellLanes>(f * w) & touched) | untouched);
          };
          c00 += shares(w00[t]);
          c01 += shares(w01[t]);
          c10 += shares(w10[t]);
          c11 += shares(w11[t]);
        }
      }
      store(bins + base, c00);
      store(bins + base + next_column, c01);
      store(bins + base + next_row, c10);
      store(bins + base + next_row + next_column, c11);
    }
  }

  REGDESC_LANES_INLINE static void run(float* vec, const SiftWindow& window, float angle, SamplerScratch& s) {
    // Kept in double, stored as float: part of the result.
    const float b = static_cast<float>((sift_index_size + 1) / (2.0 * window.R));
    const float cs = std::cos(angle), sn = std::sin(angle);
    const int columns = window.dxLast - window.dxFirst + 1;
    s.resize(columns);
    for (int k = 0; k < columns; ++k) {
      const float dx = static_cast<float>(window.dxFirst + k);
      s.cosColumn[k] = cs * dx;
      s.sinColumn[k] = sn * dx;
    }
    alignas(64) float bins[padded_bins] = {};
    // A bin at -0 would turn +0 under an added +0.
    bool signSafe = std::none_of(vec, vec + sift_length, [](float v) { return v == 0 && std::signbit(v); });
    for (int r = 0; r < sift_index_size; ++r) {
      for (int c = 0; c < sift_index_size; ++c) {
        std::copy_n(vec + (r * sift_index_size + c) * sift_ori_bins, sift_ori_bins, paddedCell(bins, r, c));
      }
    }
    for (int dy = window.dyFirst; dy <= window.dyLast; ++dy) {
      // Grid positions are monotonic along a row (each rounding step is), so the
      // samples inside the grid form one run of columns: find its two ends.
      int kFirst, kLast;
      positions(s, columns, b, cs * static_cast<float>(dy), sn * static_cast<float>(dy), kFirst, kLast);
      if (kLast < kFirst) continue;
      const float* rx = s.rx.data();
      const float* cx = s.cx.data();
      const int count = kLast - kFirst + 1;
      const long long firstColumn = window.centreColumn + window.dxFirst + kFirst;
      const float* m = window.magnitude[window.centreRow + dy] + firstColumn;
      const float* ori = window.orientation[window.centreRow + dy] + firstColumn;
      if (dy < window.dyLast) {
        // The next row's samples are asked for while this row is worked on: large
        // regions reach well beyond the caches, and the orientations are read here first.
        constexpr int floats_per_line = 16;
        const float* nextMagnitude = window.magnitude[window.centreRow + dy + 1] + firstColumn;
        const float* nextOrientation = window.orientation[window.centreRow + dy + 1] + firstColumn;
        for (int k = 0; k < count; k += floats_per_line) {
          __builtin_prefetch(nextMagnitude + k);
          __builtin_prefetch(nextOrientation + k);
        }
      }
      if (window.mask != nullptr) {
        const float* maskRow = window.mask[window.R + dy] + (window.R + window.dxFirst + kFirst);
        float* weighted = s.m.data();
        for (int t = 0; t < count; ++t) weighted[t] = m[t] * maskRow[t];
        m = weighted;
      }
      // Once a row's weights are not all finite with clear signs, its shares may leave a
      // bin at -0: the rest of the descriptor takes the additions that keep any value.
      signSafe = shares(s, m, ori, rx + kFirst, cx + kFirst, count, angle) && signSafe;
      add(bins, s, count, signSafe);
    }
    for (int r = 0; r < sift_index_size; ++r) {
      for (int c = 0; c < sift_index_size; ++c) {
        std::copy_n(paddedCell(bins, r, c), sift_ori_bins, vec + (r * sift_index_size + c) * sift_ori_bins);
      }
    }
  }
};

}  // namespace

void sampleSiftGrid(float* vec, const SiftWindow& window, float angle, SimdLevel level) {
  static thread_local SamplerScratch scratch;
  lanes::runAtLevel<GridSampling>(level, vec, window, angle, scratch);
}

}  // namespace regdesc
