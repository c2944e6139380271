// Orientation histograms and their dominant peaks.
#include <regdesc/descriptors/orientation.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <regdesc/descriptors/gauss_100.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/support/lane_vector.h>

namespace regdesc {

namespace {

constexpr int smoothing_passes = 6;
constexpr float peak_ratio = 0.8f;
constexpr float strong_gradient = 15.0f;       // single-angle form
constexpr float min_voting_fraction = 0.03f;   // single-angle form
constexpr float no_angle = -100.0f;

using lanes::convert;
using lanes::load;
using lanes::splat;
using lanes::store;

// Room past a row's last vote for one more vector of the widest level.
constexpr int lane_room = 16;

// Where the votes of a row go before they are added: per vote, its two bins and the
// shares they receive.
struct VoteScratch {
  std::vector<float> low, high;
  std::vector<std::int32_t> first, second;
  void reserve(int count) {
    const std::size_t n = static_cast<std::size_t>(count) + lane_room;
    if (low.size() >= n) return;
    low.resize(n);
    high.resize(n);
    first.resize(n);
    second.resize(n);
  }
};

// The voting arithmetic over Lanes samples at a time; one lane is the plain scalar form.
template <int Lanes>
struct Votes {
  using F = lanes::Floats<Lanes>;
  using I = lanes::Ints<Lanes>;

  // Histogram position of orientation theta: bins of 10 degrees from -pi. The rounding
  // steps are part of the result: (theta + pi) in double, stored as float; times 36 in
  // float; divided by the full circle in double, stored as float.
  REGDESC_LANES_INLINE static F histogramPositions(F theta) {
    const F shifted = lanes::inDouble<Lanes>([](auto t) [[gnu::always_inline]] { return t + M_PI; }, theta);
    const F scaled = shifted * splat<F>(static_cast<float>(orientation_bins));
    return lanes::inDouble<Lanes>([](auto v) [[gnu::always_inline]] { return v / 6.2831853072; }, scaled);
  }

  // A vote of weight * w at histogram position t (t from -1 to 37): the two bins around
  // t and the shares (1 - f) weight w and f weight w, f the fraction of the way from the
  // first bin to the second. theta = pi after rounding lands in bins 0 and 1; the float
  // nearest to -pi lies just below -pi and lands in bins 35 and 0.
  REGDESC_LANES_INLINE static void split(F t, F weight, F w, I& first, I& second, F& low, F& high) {
    const I bins = splat<I>(orientation_bins), zero = splat<I>(0);
    const I truncated = convert<I>(t);
    I b = t < splat<F>(0.0f) ? truncated - 1 : truncated;  // floor
    const F f = t - convert<F>(b);
    b = b >= bins ? b - bins : b;
    b = b < zero ? b + bins : b;
    const I next = b + 1;
    first = b;
    second = next == bins ? zero : next;
    low = (splat<F>(1.0f) - f) * weight * w;
    high = f * weight * w;
  }

  // Enters the votes of count samples of a row into hist, in column order: magnitudes m,
  // orientations theta (or, givenPositions, their histogram positions), distance weights
  // w. A sample votes when its magnitude is above 1. The shares are computed together,
  // Lanes at a time; samples that do not vote (or whose orientation is not a number) get
  // shares of exactly 0, so the bins are filled without branches. Only the samples that
  // exist are read.
  REGDESC_LANES_INLINE static void run(float* hist, const float* m, const float* theta, const float* w, int count,
                                       bool givenPositions, VoteScratch& s) {
    s.reserve(count);
    const F zero = splat<F>(0.0f);
    for (int k = 0; k < count; k += Lanes) {
      const F loaded = lanes::loadRun<Lanes>(theta, k, count);
      const F mk = lanes::loadRun<Lanes>(m, k, count);
      const F wk = lanes::loadRun<Lanes>(w, k, count);
      const F position = givenPositions ? loaded : histogramPositions(loaded);
      // Positions from -1 to 37 vote (not a number does not).
      const F lowest = splat<F>(-1.0f), highest = splat<F>(orientation_bins + 1.0f);
      F weight, t;
      if constexpr (Lanes >= 16) {
        // One condition per select: mask registers cannot hold the and of two.
        const F aboveLowest = lanes::unmerged(position >= lowest ? mk : zero);
        const F valid = lanes::unmerged(position <= highest ? aboveLowest : zero);
        weight = valid > splat<F>(1.0f) ? valid : zero;
        const F tAboveLowest = lanes::unmerged(position >= lowest ? position : zero);
        t = position <= highest ? tAboveLowest : zero;
      } else {
        const auto valid = (position >= lowest) & (position <= highest);
        weight = valid & (mk > splat<F>(1.0f)) ? mk : zero;
        t = valid ? position : zero;
      }
      I first, second;
      F low, high;
      split(t, weight, wk, first, second, low, high);
      store(s.first.data() + k, first);
      store(s.second.data() + k, second);
      store(s.low.data() + k, low);
      store(s.high.data() + k, high);
    }
    for (int k = 0; k < count; ++k) {
      hist[s.first[k]] += s.low[k];
      hist[s.second[k]] += s.high[k];
    }
  }
};

// histogramPosition of count orientations, Lanes at a time.
template <int Lanes>
struct PositionRun {
  REGDESC_LANES_INLINE static void run(const float* theta, float* position, std::size_t count) {
    using F = lanes::Floats<Lanes>;
    std::size_t i = 0;
    for (; i + Lanes <= count; i += Lanes) store(position + i, Votes<Lanes>::histogramPositions(load<F>(theta + i)));
    const int left = static_cast<int>(count - i);
    if (left > 0) {
      lanes::storePartial<Lanes>(position + i, Votes<Lanes>::histogramPositions(lanes::loadPartial<Lanes>(theta + i, left)), left);
    }
  }
};

inline float histogramPosition(float theta) { return Votes<1>::histogramPositions(theta); }

// Adds a vote of weight m * w at orientation theta, split between the two nearest
// bins. An orientation that is not a number (or is infinite) has no bins: it adds
// nothing, as in the row votes.
inline void vote(float* hist, float theta, float m, float w) {
  const float t = histogramPosition(theta);
  if (!(t >= -1.0f && t <= orientation_bins + 1.0f)) return;
  std::int32_t first, second;
  float low, high;
  Votes<1>::split(t, m, w, first, second, low, high);
  hist[first] += low;
  hist[second] += high;
}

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

// The part of a circle of radius around column x, row y that lies in the image: row
// offsets iFirst .. iLast, column offsets jFirst .. jLast, and where its distance weights
// come from (a weight table, a code table, or neither: computed per row).
struct CircleWindow {
  int x, y, radius;
  long long iFirst, iLast, jFirst, jLast;
  const DistanceWeights* table;
  const DistanceCodes* codes;
};

// The votes of a circle's samples, row by row in row-major order, Lanes at a time (one
// dispatch per circle rather than per row).
template <int Lanes>
struct CircleVotes {
  REGDESC_LANES_INLINE static void run(float* hist, const CircleWindow& c, const ImageContent& magnitude,
                                       const ImageContent& orientation, bool givenPositions, VoteScratch& votes,
                                       std::vector<float>& rowWeights) {
    for (long long i = c.iFirst; i <= c.iLast; ++i) {
      long long first = c.jFirst, last = c.jLast;
      const float* w;
      if (c.table != nullptr) {
        // The columns outside the circle do not vote: visit the run inside it.
        const long long J = c.table->halfWidth(i);
        first = std::max(first, -J);
        last = std::min(last, J);
        if (first > last) continue;
        w = c.table->row(i) + first;
      } else if (c.codes != nullptr) {
        const long long J = c.codes->halfWidth(i);
        first = std::max(first, -J);
        last = std::min(last, J);
        if (first > last) continue;
        rowWeights.resize(static_cast<std::size_t>(last - first + 1));
        c.codes->rowWeights(i, first, last, rowWeights.data());
        w = rowWeights.data();
      } else {
        rowWeights.resize(static_cast<std::size_t>(last - first + 1));
        for (long long j = first; j <= last; ++j) {
          const int k = distanceCode(i, j, c.radius);
          rowWeights[j - first] = k < gauss_100_size ? gauss_100[k] : 0.0f;  // 0 adds nothing
        }
        w = rowWeights.data();
      }
      const long long column = c.x + first;
      if (i < c.iLast) {
        // The next row's samples are asked for while this row votes: large circles
        // reach well beyond the caches.
        constexpr long long floats_per_line = 16;
        for (long long j = 0; j <= last - first; j += floats_per_line) {
          __builtin_prefetch(magnitude.floatGray[c.y + i + 1] + column + j);
          __builtin_prefetch(orientation.floatGray[c.y + i + 1] + column + j);
        }
      }
      Votes<Lanes>::run(hist, magnitude.floatGray[c.y + i] + column, orientation.floatGray[c.y + i] + column, w,
                        static_cast<int>(last - first + 1), givenPositions, votes);
    }
  }
};

// The circular-neighbourhood form on orientations, or on their histogram positions.
template <bool givenPositions>
void histAngleOverCircle(int x, int y, int radius, ImageContent* magnitude, ImageContent* orientation,
                         std::vector<float>& angles, SimdLevel level) {
  if (!validPair(magnitude, orientation) || radius < 1) return;
  float hist[orientation_bins] = {};
  const long long width = magnitude->width, height = magnitude->height;
  // Only offsets that land inside the image can vote; the rest are skipped, so the
  // loops cover the window clipped to the image, in the same row-major order.
  CircleWindow circle{x, y, radius, std::max<long long>(-radius, -static_cast<long long>(y)),
                      std::min<long long>(radius, height - 1 - y), std::max<long long>(-radius, -static_cast<long long>(x)),
                      std::min<long long>(radius, width - 1 - x), nullptr, nullptr};
  if (circle.iFirst <= circle.iLast && circle.jFirst <= circle.jLast) {
    static thread_local VoteScratch votes;
    static thread_local std::vector<float> rowWeights;
    circle.table = radius <= cached_radius_limit ? &distanceWeights(radius) : nullptr;
    circle.codes = circle.table == nullptr ? distanceCodes(radius) : nullptr;
    lanes::runAtLevel<CircleVotes>(level, hist, circle, *magnitude, *orientation, givenPositions, votes, rowWeights);
  }
  findDominantAngles(hist, orientation_bins, angles, orientation_full_circle,
                     static_cast<float>(M_PI));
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
  lanes::runAtLevel<PositionRun>(level, orientation.floatGray[firstRow], positions.floatGray[firstRow], count);
}

void computeHistAngleAtPositions(int x, int y, int radius, ImageContent* magnitude,
                                 ImageContent* positions, std::vector<float>& angles, SimdLevel level) {
  histAngleOverCircle<true>(x, y, radius, magnitude, positions, angles, level);
}

void computeHistAngle(ImageContent* magnitude, ImageContent* orientation,
                      std::vector<float>& angles) {
  if (!validPair(magnitude, orientation)) return;
  float hist[orientation_bins] = {};
  const unsigned rows = std::min(magnitude->height, patch_mask->height);
  const unsigned columns = std::min(magnitude->width, patch_mask->width);
  for (unsigned r = 1; r + 1 < rows; ++r) {
    for (unsigned c = 1; c + 1 < columns; ++c) {
      const float m = magnitude->floatGray[r][c];
      const float w = patch_mask->floatGray[r][c];
      if (m > 1 && w > 0) vote(hist, orientation->floatGray[r][c], m, w);
    }
  }
  findDominantAngles(hist, orientation_bins, angles, orientation_full_circle,
                     static_cast<float>(M_PI));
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
                      static_cast<float>(M_PI));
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
