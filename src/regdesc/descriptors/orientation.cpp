// Orientation histograms and their dominant peaks.
#include <regdesc/descriptors/orientation.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <regdesc/descriptors/gauss_100.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

namespace {

constexpr int smoothing_passes = 6;
constexpr float peak_ratio = 0.8f;
constexpr float strong_gradient = 15.0f;       // single-angle form
constexpr float min_voting_fraction = 0.03f;   // single-angle form
constexpr float no_angle = -100.0f;

// Histogram position of orientation theta: bins of 10 degrees from -pi.
inline float histogramPosition(float theta) {
  // The rounding steps are part of the result: (theta + pi) in double, stored as
  // float; times 36 in float; divided by the full circle in double, stored as float.
  const float shifted = static_cast<float>(static_cast<double>(theta) + angle_pi);
  const float scaled = shifted * static_cast<float>(orientation_bins);
  return static_cast<float>(static_cast<double>(scaled) / rounded_full_turn);
}

// The two bins around histogram position t (t from -1 to 37) and the fraction f of the
// way from the first to the second.
struct BinPair {
  int first, second;
  float f;
};

inline BinPair binPair(float t) {
  int b = static_cast<int>(t) - (t < 0);  // floor
  const float f = t - static_cast<float>(b);
  // theta = pi after rounding lands in bins 0 and 1; the float nearest to -pi lies
  // just below -pi and lands in bins 35 and 0.
  b = b >= orientation_bins ? b - orientation_bins : b;
  b = b < 0 ? b + orientation_bins : b;
  return {b, b + 1 == orientation_bins ? 0 : b + 1, f};
}

// Adds a vote of weight m * w at histogram position t, split between the two nearest
// bins.
inline void voteAt(float* hist, float t, float m, float w) {
  const BinPair bins = binPair(t);
  hist[bins.first] += (1 - bins.f) * m * w;
  hist[bins.second] += bins.f * m * w;
}

// An orientation that is not a number (or is infinite) has no bins: it adds nothing, as
// in the row votes.
inline void vote(float* hist, float theta, float m, float w) {
  const float t = histogramPosition(theta);
  if (!(t >= -1.0f && t <= orientation_bins + 1.0f)) return;
  voteAt(hist, t, m, w);
}

#ifdef __SSE2__
// histogramPosition of four orientations; vector and scalar operations round alike.
inline __m128 histogramPositionsOf4(__m128 angle) {
  const __m128d pi = _mm_set1_pd(angle_pi);
  const __m128 shifted = _mm_movelh_ps(
      _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(angle), pi)),
      _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(angle, angle)), pi)));
  const __m128 scaled = _mm_mul_ps(shifted, _mm_set1_ps(static_cast<float>(orientation_bins)));
  const __m128d circle = _mm_set1_pd(rounded_full_turn);
  return _mm_movelh_ps(_mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(scaled), circle)),
                       _mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(_mm_movehl_ps(scaled, scaled)), circle)));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define REGDESC_HAVE_AVX512_VOTES 1
// GCC 12's AVX-512 intrinsics start from an undefined vector that its flow analysis
// reports as maybe uninitialised (GCC bug 105593); nothing here reads one.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

__attribute__((target("avx512f"))) inline __m512d lowerToDouble(__m512 v) {
  return _mm512_cvtps_pd(_mm512_castps512_ps256(v));
}

__attribute__((target("avx512f"))) inline __m512d upperToDouble(__m512 v) {
  return _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)));
}

// Two vectors of eight doubles rounded to float, side by side.
__attribute__((target("avx512f"))) inline __m512 joinToFloat(__m512d low, __m512d high) {
  return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(_mm512_cvtpd_ps(low))),
                                             _mm256_castps_pd(_mm512_cvtpd_ps(high)), 1));
}

// histogramPosition of sixteen orientations, the same steps in double.
__attribute__((target("avx512f"))) inline __m512 histogramPositionsOf16(__m512 angle) {
  const __m512d pi = _mm512_set1_pd(angle_pi);
  const __m512d circle = _mm512_set1_pd(rounded_full_turn);
  const __m512 shifted = joinToFloat(_mm512_add_pd(lowerToDouble(angle), pi), _mm512_add_pd(upperToDouble(angle), pi));
  const __m512 scaled = _mm512_mul_ps(shifted, _mm512_set1_ps(static_cast<float>(orientation_bins)));
  return joinToFloat(_mm512_div_pd(lowerToDouble(scaled), circle), _mm512_div_pd(upperToDouble(scaled), circle));
}

// RowVotes' shares of votes k .. k + 15 (those below count), computed as
// prepareVotesOf4 does: into low, high and the interleaved bin pairs.
template <bool givenPositions>
__attribute__((target("avx512f"))) void prepareVotesOf16(const float* m, const float* theta, const float* w,
                                                         int k, int count, float* low, float* high, int* bin) {
  const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
  const __m512i bins = _mm512_set1_epi32(orientation_bins);
  const __m512i ones = _mm512_set1_epi32(1);
  const __m512i lowBlocks = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
  const __m512i highBlocks = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
  const __mmask16 present = count - k >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << (count - k)) - 1);
  const __m512 loaded = _mm512_maskz_loadu_ps(present, theta + k);
  const __m512 position = givenPositions ? loaded : histogramPositionsOf16(loaded);
  const __mmask16 valid = _mm512_cmp_ps_mask(position, _mm512_set1_ps(-1.0f), _CMP_GE_OQ) &
                          _mm512_cmp_ps_mask(position, _mm512_set1_ps(orientation_bins + 1.0f), _CMP_LE_OQ);
  const __m512 mk = _mm512_maskz_loadu_ps(present, m + k);
  const __m512 weight = _mm512_maskz_mov_ps(valid & _mm512_cmp_ps_mask(mk, one, _CMP_GT_OQ), mk);
  const __m512 t = _mm512_maskz_mov_ps(valid, position);
  __m512i b = _mm512_mask_sub_epi32(_mm512_cvttps_epi32(t), _mm512_cmp_ps_mask(t, zero, _CMP_LT_OQ),
                                    _mm512_cvttps_epi32(t), ones);
  const __m512 f = _mm512_sub_ps(t, _mm512_cvtepi32_ps(b));
  b = _mm512_mask_sub_epi32(b, _mm512_cmpgt_epi32_mask(b, _mm512_set1_epi32(orientation_bins - 1)), b, bins);
  b = _mm512_mask_add_epi32(b, _mm512_cmplt_epi32_mask(b, _mm512_setzero_si512()), b, bins);
  __m512i next = _mm512_add_epi32(b, ones);
  next = _mm512_maskz_mov_epi32(_mm512_cmpneq_epi32_mask(next, bins), next);
  const __m512 wk = _mm512_maskz_loadu_ps(present, w + k);
  _mm512_storeu_ps(low + k, _mm512_mul_ps(_mm512_mul_ps(_mm512_sub_ps(one, f), weight), wk));
  _mm512_storeu_ps(high + k, _mm512_mul_ps(_mm512_mul_ps(f, weight), wk));
  const __m512i lo = _mm512_unpacklo_epi32(b, next), hi = _mm512_unpackhi_epi32(b, next);
  _mm512_storeu_si512(bin + 2 * k, _mm512_permutex2var_epi32(lo, lowBlocks, hi));
  _mm512_storeu_si512(bin + 2 * k + 16, _mm512_permutex2var_epi32(lo, highBlocks, hi));
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

// Votes of one run of samples of a row, entered in column order. Their histogram
// positions are computed together; samples that do not vote get magnitude 0, which adds
// exactly 0 to their bins, so the bins are filled without branches. With
// givenPositions, theta holds histogram positions made by orientationPositions rather
// than orientations.
template <bool givenPositions>
class RowVotes {
 public:
  void enter(float* hist, const float* m, const float* theta, const float* w, int count, SimdLevel level) {
    if (low_.size() < static_cast<std::size_t>(count) + 16) {
      // Room for a last group of 16.
      low_.resize(count + 16);
      high_.resize(count + 16);
      bin_.resize(2 * static_cast<std::size_t>(count + 16));
    }
    int k = 0;
#ifdef REGDESC_HAVE_AVX512_VOTES
    if (level >= SimdLevel::avx512) {
      for (; k < count; k += 16) prepareVotesOf16<givenPositions>(m, theta, w, k, count, low_.data(), high_.data(), bin_.data());
    }
#endif
#ifdef __SSE2__
    if (level >= SimdLevel::sse2) {
      for (; k + 4 <= count; k += 4) prepareVotesOf4(m, theta, w, k);
    }
#endif
    for (; k < count; ++k) prepareVote(m, theta, w, k);
    const float* low = low_.data();
    const float* high = high_.data();
    const int* bin = bin_.data();
    for (k = 0; k < count; ++k) {
      hist[bin[2 * k]] += low[k];
      hist[bin[2 * k + 1]] += high[k];
    }
  }

 private:
  // The two shares of vote k and their bins. Samples that do not vote (magnitude not
  // above 1, or an orientation that is not a number) get shares of exactly 0.
  void prepareVote(const float* m, const float* theta, const float* w, int k) {
    const float position = givenPositions ? theta[k] : histogramPosition(theta[k]);
    const bool valid = static_cast<int>(position >= -1) & static_cast<int>(position <= orientation_bins + 1);
    const bool votes = valid & static_cast<int>(m[k] > 1);
    const float mk = m[k];
    const float weight = votes ? mk : 0.0f;
    const float t = valid ? position : 0.0f;
    const BinPair bins = binPair(t);
    bin_[2 * k] = bins.first;
    bin_[2 * k + 1] = bins.second;
    low_[k] = (1 - bins.f) * weight * w[k];
    high_[k] = bins.f * weight * w[k];
  }

#ifdef __SSE2__
  // prepareVote for votes k .. k + 3; vector and scalar operations round alike.
  void prepareVotesOf4(const float* m, const float* theta, const float* w, int k) {
    const __m128 position = givenPositions ? _mm_loadu_ps(theta + k) : histogramPositionsOf4(_mm_loadu_ps(theta + k));
    const __m128 valid = _mm_and_ps(_mm_cmpge_ps(position, _mm_set1_ps(-1.0f)),
                                    _mm_cmple_ps(position, _mm_set1_ps(orientation_bins + 1.0f)));
    const __m128 mk = _mm_loadu_ps(m + k);
    const __m128 weight = _mm_and_ps(_mm_and_ps(valid, _mm_cmpgt_ps(mk, _mm_set1_ps(1.0f))), mk);
    const __m128 t = _mm_and_ps(valid, position);
    __m128i b = _mm_add_epi32(_mm_cvttps_epi32(t), _mm_castps_si128(_mm_cmplt_ps(t, _mm_setzero_ps())));
    const __m128 f = _mm_sub_ps(t, _mm_cvtepi32_ps(b));
    const __m128i bins = _mm_set1_epi32(orientation_bins);
    b = _mm_sub_epi32(b, _mm_and_si128(_mm_cmpgt_epi32(b, _mm_set1_epi32(orientation_bins - 1)), bins));
    b = _mm_add_epi32(b, _mm_and_si128(_mm_cmplt_epi32(b, _mm_setzero_si128()), bins));
    __m128i next = _mm_add_epi32(b, _mm_set1_epi32(1));
    next = _mm_andnot_si128(_mm_cmpeq_epi32(next, bins), next);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&bin_[2 * k]), _mm_unpacklo_epi32(b, next));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&bin_[2 * k + 4]), _mm_unpackhi_epi32(b, next));
    const __m128 wk = _mm_loadu_ps(w + k);
    const __m128 one = _mm_set1_ps(1.0f);
    _mm_storeu_ps(&low_[k], _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, f), weight), wk));
    _mm_storeu_ps(&high_[k], _mm_mul_ps(_mm_mul_ps(f, weight), wk));
  }
#endif

  std::vector<float> low_, high_;
  std::vector<int> bin_;
};

// gauss_100 index of offset (i, j): (int)(d / radius * 100 + 0.5) with d = sqrt(i^2 + j^2)
// in double; 100 or more lies outside the circle.
inline int distanceCode(long long i, long long j, int radius) {
  const double d = std::sqrt(static_cast<double>(i) * i + static_cast<double>(j) * j);
  return static_cast<int>(std::min(d / radius * 100 + 0.5, 1000.0));
}

// The gauss_100 weights of the circle of one radius, row by row: row offset i holds
// the columns -J(i) .. J(i) whose index is below 100 (a run, since the index grows
// with |j|). Built once per radius, so that no square root is taken per sample.
class DistanceWeights {
 public:
  explicit DistanceWeights(int radius) {
    halfWidth_.resize(radius + 1);
    offset_.resize(radius + 1);
    for (int i = 0; i <= radius; ++i) {
      int J = -1;
      while (J < radius && distanceCode(i, J + 1, radius) < gauss_100_size) ++J;
      halfWidth_[i] = J;
      offset_[i] = weights_.size() + (J >= 0 ? J : 0);
      for (int j = -J; j <= J; ++j) weights_.push_back(gauss_100[distanceCode(i, j, radius)]);
    }
  }
  // Largest |j| inside the circle on row offset i, or -1.
  int halfWidth(long long i) const { return halfWidth_[i < 0 ? -i : i]; }
  // Weights of row offset i, indexed by j from -halfWidth(i) to halfWidth(i).
  const float* row(long long i) const { return &weights_[offset_[i < 0 ? -i : i]]; }

 private:
  std::vector<int> halfWidth_;
  std::vector<std::size_t> offset_;
  std::vector<float> weights_;
};

// Tables of radii up to this are kept (a few MB if every radius is used); larger
// radii use the byte tables below.
constexpr int cached_radius_limit = 128;

// Each table is built once, by the first thread that needs it, and never changes after:
// threads describing regions side by side share the tables without further locking.
const DistanceWeights& distanceWeights(int radius) {
  static std::unique_ptr<DistanceWeights> cache[cached_radius_limit + 1];
  static std::once_flag built[cached_radius_limit + 1];
  std::call_once(built[radius], [radius] { cache[radius] = std::make_unique<DistanceWeights>(radius); });
  return *cache[radius];
}

// The gauss_100 indices of one quadrant of the circle of a large radius, a byte each:
// offsets (i, j) and (|i|, |j|) have the same distance. Built with a quarter of the
// square roots that visiting the circle once takes; large regions of the same radius
// then take none.
class DistanceCodes {
 public:
  explicit DistanceCodes(int radius) {
    halfWidth_.resize(radius + 1);
    offset_.resize(radius + 1);
    for (int i = 0; i <= radius; ++i) {
      offset_[i] = codes_.size();
      int J = -1;
      while (J < radius) {
        const int k = distanceCode(i, J + 1, radius);
        if (k >= gauss_100_size) break;
        codes_.push_back(static_cast<unsigned char>(k));
        ++J;
      }
      halfWidth_[i] = J;
    }
  }
  // Largest |j| inside the circle on row offset i, or -1.
  int halfWidth(long long i) const { return halfWidth_[i < 0 ? -i : i]; }
  // The weights of row offset i, columns first .. last (inside the circle), into w.
  void rowWeights(long long i, long long first, long long last, float* w) const {
    const unsigned char* code = &codes_[offset_[i < 0 ? -i : i]];
    for (long long j = first; j <= last; ++j) *w++ = gauss_100[code[j < 0 ? -j : j]];
  }
  std::size_t bytes() const { return codes_.size(); }

 private:
  std::vector<int> halfWidth_;
  std::vector<std::size_t> offset_;
  std::vector<unsigned char> codes_;
};

// Byte tables are kept for radii up to this while they take at most
// distance_codes_budget bytes together; beyond either limit the weights of a row are
// computed where they are used.
constexpr int coded_radius_limit = 4096;
constexpr std::size_t distance_codes_budget = std::size_t{16} << 20;

const DistanceCodes* distanceCodes(int radius) {
  static std::unique_ptr<DistanceCodes> cache[coded_radius_limit + 1];
  static std::once_flag built[coded_radius_limit + 1];
  static std::mutex budget;
  static std::size_t used = 0;
  if (radius > coded_radius_limit) return nullptr;
  std::call_once(built[radius], [radius] {
    // A quadrant holds fewer than (radius + 1)^2 codes.
    const std::size_t most = static_cast<std::size_t>(radius + 1) * static_cast<std::size_t>(radius + 1);
    {
      std::lock_guard<std::mutex> lock(budget);
      if (used + most > distance_codes_budget) return;
      used += most;
    }
    cache[radius] = std::make_unique<DistanceCodes>(radius);
  });
  return cache[radius].get();
}

bool validPair(const ImageContent* magnitude, const ImageContent* orientation) {
  return magnitude != nullptr && orientation != nullptr && magnitude->bufferType == BUF_FLOAT &&
         orientation->bufferType == BUF_FLOAT && magnitude->width == orientation->width &&
         magnitude->height == orientation->height;
}

// Index of the first bin strictly greater than every bin before it and than 0, or -1.
int findMaximum(const float* hist, int bins) {
  int best = -1;
  float bestValue = 0;
  for (int b = 0; b < bins; ++b) {
    if (hist[b] > bestValue) {
      bestValue = hist[b];
      best = b;
    }
  }
  return best;
}

float peakAngle(const float* hist, int bins, int b, float range, float limit) {
  const float left = hist[b == 0 ? bins - 1 : b - 1];
  const float right = hist[b == bins - 1 ? 0 : b + 1];
  float a = (static_cast<float>(b) + interpPeak(left, hist[b], right)) * range / bins;
  while (a > limit) a -= range;
  return a;
}

// The circular-neighbourhood form on orientations, or on their histogram positions.
template <bool givenPositions>
void histAngleOverCircle(int x, int y, int radius, ImageContent* magnitude, ImageContent* orientation,
                         std::vector<float>& angles, SimdLevel level) {
  if (!validPair(magnitude, orientation) || radius < 1) return;
  level = std::min(level, processorSimdLevel());
  float hist[orientation_bins] = {};
  const long long width = magnitude->width, height = magnitude->height;
  // Only offsets that land inside the image can vote; the rest are skipped, so the
  // loops cover the window clipped to the image, in the same row-major order.
  const long long iFirst = std::max<long long>(-radius, -static_cast<long long>(y));
  const long long iLast = std::min<long long>(radius, height - 1 - y);
  const long long jFirst = std::max<long long>(-radius, -static_cast<long long>(x));
  const long long jLast = std::min<long long>(radius, width - 1 - x);
  if (iFirst <= iLast && jFirst <= jLast) {
    static thread_local RowVotes<givenPositions> votes;
    static thread_local std::vector<float> rowWeights;
    const DistanceWeights* table = radius <= cached_radius_limit ? &distanceWeights(radius) : nullptr;
    const DistanceCodes* codes = table == nullptr ? distanceCodes(radius) : nullptr;
    for (long long i = iFirst; i <= iLast; ++i) {
      long long first = jFirst, last = jLast;
      const float* w;
      if (table != nullptr) {
        // The columns outside the circle do not vote: visit the run inside it.
        const long long J = table->halfWidth(i);
        first = std::max(first, -J);
        last = std::min(last, J);
        if (first > last) continue;
        w = table->row(i) + first;
      } else if (codes != nullptr) {
        const long long J = codes->halfWidth(i);
        first = std::max(first, -J);
        last = std::min(last, J);
        if (first > last) continue;
        rowWeights.resize(static_cast<std::size_t>(last - first + 1));
        codes->rowWeights(i, first, last, rowWeights.data());
        w = rowWeights.data();
      } else {
        rowWeights.resize(static_cast<std::size_t>(last - first + 1));
        for (long long j = first; j <= last; ++j) {
          const int k = distanceCode(i, j, radius);
          rowWeights[j - first] = k < gauss_100_size ? gauss_100[k] : 0.0f;  // 0 adds nothing
        }
        w = rowWeights.data();
      }
      const long long column = x + first;
      if (i < iLast) {
        // The next row's samples are asked for while this row votes: large circles
        // reach well beyond the caches.
        constexpr long long floats_per_line = 16;
        for (long long j = 0; j <= last - first; j += floats_per_line) {
          __builtin_prefetch(magnitude->floatGray[y + i + 1] + column + j);
          __builtin_prefetch(orientation->floatGray[y + i + 1] + column + j);
        }
      }
      votes.enter(hist, magnitude->floatGray[y + i] + column, orientation->floatGray[y + i] + column, w,
                  static_cast<int>(last - first + 1), level);
    }
  }
  findDominantAngles(hist, orientation_bins, angles, orientation_full_circle,
                     angle_pi_float);
}

}  // namespace

void computeHistAngle(int x, int y, int radius, ImageContent* magnitude,
                      ImageContent* orientation, std::vector<float>& angles, SimdLevel level) {
  histAngleOverCircle<false>(x, y, radius, magnitude, orientation, angles, level);
}

void orientationPositions(const ImageContent& orientation, ImageContent& positions, SimdLevel level) {
  if (orientation.bufferType != BUF_FLOAT) return;
  if (positions.bufferType == BUF_NONE) positions.initFloat(orientation.height, orientation.width);
  orientationPositionRows(orientation, positions, 0, orientation.height, level);
}

void orientationPositionRows(const ImageContent& orientation, ImageContent& positions,
                             unsigned firstRow, unsigned lastRow, SimdLevel level) {
  if (orientation.bufferType != BUF_FLOAT || positions.bufferType != BUF_FLOAT ||
      positions.width != orientation.width || positions.height != orientation.height) {
    return;
  }
  lastRow = std::min(lastRow, orientation.height);
  if (firstRow >= lastRow || orientation.width == 0) return;
  const std::size_t count = static_cast<std::size_t>(lastRow - firstRow) * orientation.width;
  const float* theta = orientation.floatGray[firstRow];
  float* position = positions.floatGray[firstRow];
  std::size_t i = 0;
#ifdef __SSE2__
  if (level >= SimdLevel::sse2) {
    for (; i + 4 <= count; i += 4) _mm_storeu_ps(position + i, histogramPositionsOf4(_mm_loadu_ps(theta + i)));
  }
#else
  (void)level;
#endif
  for (; i < count; ++i) position[i] = histogramPosition(theta[i]);
}

void computeHistAngleAtPositions(int x, int y, int radius, ImageContent* magnitude,
                                 ImageContent* positions, std::vector<float>& angles, SimdLevel level) {
  histAngleOverCircle<true>(x, y, radius, magnitude, positions, angles, level);
}

void computeHistAngle(ImageContent* magnitude, ImageContent* orientation,
                      std::vector<float>& angles) {
  computeHistAngle(magnitude, orientation, angles, *patch_mask);
}

void computeHistAngle(ImageContent* magnitude, ImageContent* orientation,
                      std::vector<float>& angles, const ImageContent& mask) {
  if (!validPair(magnitude, orientation)) return;
  float hist[orientation_bins] = {};
  const unsigned rows = std::min(magnitude->height, mask.height);
  const unsigned columns = std::min(magnitude->width, mask.width);
  for (unsigned r = 1; r + 1 < rows; ++r) {
    for (unsigned c = 1; c + 1 < columns; ++c) {
      const float m = magnitude->floatGray[r][c];
      const float w = mask.floatGray[r][c];
      if (m > 1 && w > 0) vote(hist, orientation->floatGray[r][c], m, w);
    }
  }
  findDominantAngles(hist, orientation_bins, angles, orientation_full_circle,
                     angle_pi_float);
}

void computeHistAngle(ImageContent* magnitude, ImageContent* orientation, int x, int y,
                      int radius, float& angle) {
  if (!validPair(magnitude, orientation)) return;
  float hist[orientation_bins] = {};
  const long long width = magnitude->width, height = magnitude->height;
  const long long rowFirst = std::max<long long>(0, static_cast<long long>(y) - radius);
  const long long rowLast = std::min<long long>(static_cast<long long>(y) + radius, height - 1);
  const long long colFirst = std::max<long long>(0, static_cast<long long>(x) - radius);
  const long long colLast = std::min<long long>(static_cast<long long>(x) + radius, width - 1);
  long long count = 0;
  for (long long r = rowFirst; r <= rowLast; ++r) {
    for (long long c = colFirst; c <= colLast; ++c) {
      const float m = magnitude->floatGray[r][c];
      if (m > strong_gradient) {
        vote(hist, orientation->floatGray[r][c], m, 1.0f);
        ++count;
      }
    }
  }
  for (int pass = 0; pass < smoothing_passes; ++pass) smoothHistogram(hist, orientation_bins);
  const int best = findMaximum(hist, orientation_bins);
  const double side = 2.0 * radius + 1;
  if (best >= 0 && static_cast<double>(count) / (side * side) >= min_voting_fraction) {
    angle = peakAngle(hist, orientation_bins, best, orientation_full_circle,
                      angle_pi_float);
  } else {
    angle = no_angle;
  }
}

void findDominantAngles(float* hist, int bins, std::vector<float>& angles, float range,
                        float limit) {
  if (hist == nullptr || bins < 1) return;
  for (int pass = 0; pass < smoothing_passes; ++pass) smoothHistogram(hist, bins);
  const int best = findMaximum(hist, bins);
  if (best < 0) return;
  const float maximum = hist[best];
  angles.push_back(peakAngle(hist, bins, best, range, limit));
  for (int b = 0; b < bins; ++b) {
    const float left = hist[b == 0 ? bins - 1 : b - 1];
    const float right = hist[b == bins - 1 ? 0 : b + 1];
    if (b != best && hist[b] > left && hist[b] > right && hist[b] / maximum > peak_ratio) {
      angles.push_back(peakAngle(hist, bins, b, range, limit));
    }
  }
}

void smoothHistogram(float* hist, int bins) {
  if (hist == nullptr || bins < 1) return;
  const float first = hist[0];
  float previous = hist[bins - 1];
  for (int b = 0; b < bins; ++b) {
    const float self = hist[b];
    const float right = b == bins - 1 ? first : hist[b + 1];
    hist[b] = (previous + self + right) / 3;
    previous = self;
  }
}

float interpPeak(float left, float centre, float right) {
  if (centre < 0) {
    left = -left;
    centre = -centre;
    right = -right;
  }
  const bool increasing = left < centre && centre < right;
  const bool decreasing = left > centre && centre > right;
  const bool flat = left == centre && centre == right;
  if (increasing || decreasing || flat) return 0;
  const float difference = left - right;  // in float first
  return static_cast<float>(0.5 * difference / (left - 2.0 * centre + right));
}

}  // namespace regdesc
