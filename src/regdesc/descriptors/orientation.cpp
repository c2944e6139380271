// Orientation histograms and their dominant peaks.
#include <regdesc/descriptors/orientation.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <regdesc/descriptors/gauss_100.h>
#include <regdesc/descriptors/orientation_votes.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

namespace {

constexpr int smoothing_passes = 6;
constexpr float peak_ratio = 0.8f;
constexpr float strong_gradient = 15.0f;       // single-angle form
constexpr float min_voting_fraction = 0.03f;   // single-angle form
constexpr float no_angle = -100.0f;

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

// The votes of a region, entered a run of samples of a row at a time, in row-major
// order, and added to the histogram in that order. Their shares are prepared a batch of
// runs at a time (one kernel call per batch rather than per row); samples that do not
// vote get shares of 0, which add exactly 0 to their bins, so the bins are filled
// without branches. Kept per thread, so that no region allocates.
class RegionVotes {
 public:
  // prepare: the level's votePreparer for the kind of theta the runs will hold.
  void start(float* hist, VotePreparer prepare) {
    hist_ = hist;
    prepare_ = prepare;
    runs_.clear();
    votes_ = 0;
    weightsUsed_ = 0;
  }

  // Makes room for a run of count samples, adding the pending votes first when the
  // batch is full. Call before weightsFor and enter of that run.
  void reserve(int count) {
    if (votes_ > 0 && votes_ + count > batch_votes) finish();
    const std::size_t need = static_cast<std::size_t>(votes_ + count) + vote_array_slack;
    if (low_.size() < need) {
      low_.resize(need);
      high_.resize(need);
      bin_.resize(2 * need);
    }
    if (weights_.size() < static_cast<std::size_t>(weightsUsed_ + count)) {
      // Pending runs point into the weights: add their votes before the buffer moves.
      finish();
      weights_.resize(static_cast<std::size_t>(std::max(count, batch_votes)));
    }
  }

  // Room for the distance weights of a reserved run of count samples, kept until the
  // run's votes are added.
  float* weightsFor(int count) {
    float* w = weights_.data() + weightsUsed_;
    weightsUsed_ += count;
    return w;
  }

  // A reserved run; m, theta and w stay valid until finish.
  void enter(const float* m, const float* theta, const float* w, int count) {
    runs_.push_back({m, theta, w, count});
    votes_ += count;
  }

  // Adds the pending votes to the histogram.
  void finish() {
    if (!runs_.empty()) {
      float* low = low_.data();
      float* high = high_.data();
      int* bin = bin_.data();
      prepare_(runs_.data(), static_cast<int>(runs_.size()), low, high, bin);
      for (int k = 0; k < votes_; ++k) {
        hist_[bin[2 * k]] += low[k];
        hist_[bin[2 * k + 1]] += high[k];
      }
    }
    runs_.clear();
    votes_ = 0;
    weightsUsed_ = 0;
  }

 private:
  // Votes prepared together: the shares stay in the first-level cache.
  static constexpr int batch_votes = 1024;
  float* hist_ = nullptr;
  VotePreparer prepare_ = nullptr;
  std::vector<VoteRun> runs_;
  int votes_ = 0, weightsUsed_ = 0;
  std::vector<float> low_, high_, weights_;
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
    static thread_local RegionVotes votes;
    votes.start(hist, votePreparer(level, givenPositions));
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
        votes.reserve(static_cast<int>(last - first + 1));
      } else if (codes != nullptr) {
        const long long J = codes->halfWidth(i);
        first = std::max(first, -J);
        last = std::min(last, J);
        if (first > last) continue;
        votes.reserve(static_cast<int>(last - first + 1));
        float* rowWeights = votes.weightsFor(static_cast<int>(last - first + 1));
        codes->rowWeights(i, first, last, rowWeights);
        w = rowWeights;
      } else {
        votes.reserve(static_cast<int>(last - first + 1));
        float* rowWeights = votes.weightsFor(static_cast<int>(last - first + 1));
        for (long long j = first; j <= last; ++j) {
          const int k = distanceCode(i, j, radius);
          rowWeights[j - first] = k < gauss_100_size ? gauss_100[k] : 0.0f;  // 0 adds nothing
        }
        w = rowWeights;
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
      votes.enter(magnitude->floatGray[y + i] + column, orientation->floatGray[y + i] + column, w,
                  static_cast<int>(last - first + 1));
    }
    votes.finish();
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
  positionWriter(std::min(level, processorSimdLevel()))(theta, position, count);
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
