// Exact matching: the sets are laid out for the vector kernels (set 2 as a panel of
// 16-descriptor groups), blocks of set-1 rows are searched on the worker threads, and
// the kernels' per-lane results are merged row by row into the first and second
// neighbour, in input order.
#include <regdesc/matching/descriptor_matching.h>

#include <hwy/aligned_allocator.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include <regdesc/matching/distance_kernel.h>
#include <regdesc/support/parallel_tasks.h>

namespace regdesc {

namespace {

// Rows of set 1 per task: the lane state of a task stays in the level-1 cache, and the
// rows reuse each panel tile many times.
constexpr std::size_t max_rows_per_task = 128;
constexpr std::size_t min_rows_per_task = 16;
// Tasks per worker when set 1 is small, so that the workers finish together.
constexpr std::size_t tasks_per_worker = 4;
// Indices travel as int32 through the kernels, padding columns included.
constexpr std::size_t max_descriptors = INT32_MAX - panel_column_multiple;

// The first and second neighbour of every row of set 1, and (when asked for) the
// nearest row of set 1 of every descriptor of set 2.
struct Neighbours {
  std::vector<std::int32_t> first;    // index in set 2
  std::vector<double> firstSquared;   // exact squared distances
  std::vector<double> secondSquared;  // -1 without a second neighbour
  std::vector<std::int32_t> reverse;  // per descriptor of set 2: nearest row of set 1
};

std::size_t roundUp(std::size_t value, std::size_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// Smallest and second smallest of a row's 16 lanes; equal firsts go to the lower index.
// Lane entries that are not candidates (padding, empty lanes) are skipped.
template <typename Distance, typename IsCandidate>
void mergeLanes(const Distance* first, const Distance* second, const std::int32_t* index,
                IsCandidate isCandidate, std::int32_t& bestIndex, Distance& best, Distance& next,
                bool& hasNext) {
  bestIndex = -1;
  hasNext = false;
  // Every lane entry but the chosen first competes for the second.
  const auto offerSecond = [&](Distance candidate) {
    if (isCandidate(candidate) && (!hasNext || candidate < next)) {
      next = candidate;
      hasNext = true;
    }
  };
  for (std::size_t lane = 0; lane < panel_group; ++lane) {
    if (!isCandidate(first[lane])) continue;
    if (bestIndex < 0) {
      best = first[lane];
      bestIndex = index[lane];
    } else if (first[lane] < best || (first[lane] == best && index[lane] < bestIndex)) {
      offerSecond(best);
      best = first[lane];
      bestIndex = index[lane];
    } else {
      offerSecond(first[lane]);
    }
    offerSecond(second[lane]);
  }
}

// Runs the kernel on blocks of rows and merges lanes; `full` turns a kernel value into
// the squared distance of row i.
template <typename Distance, typename Search, typename Kernel, typename IsCandidate, typename Full>
void searchRows(const Search& search, std::size_t rows, std::size_t columns, std::size_t realColumns,
                int threads, bool reverse, Kernel kernel, IsCandidate isCandidate, Full full,
                Neighbours& result) {
  result.first.assign(rows, -1);
  result.firstSquared.assign(rows, 0);
  result.secondSquared.assign(rows, no_second_distance);
  const int workers = resolveThreads(threads);
  const std::size_t perTask =
      std::clamp<std::size_t>((rows + tasks_per_worker * workers - 1) / (tasks_per_worker * workers),
                              min_rows_per_task, max_rows_per_task);
  const std::size_t tasks = (rows + perTask - 1) / perTask;

  const Distance none = std::numeric_limits<Distance>::has_infinity
                            ? std::numeric_limits<Distance>::infinity()
                            : std::numeric_limits<Distance>::max();
  std::vector<Distance> reverseBest(reverse ? columns : 0, none);
  std::vector<std::int32_t> reverseIndex(reverse ? columns : 0, -1);
  std::mutex reverseMutex;

  runParallelTasks(workers, tasks, [&](std::size_t task) {
    const std::size_t rowBegin = task * perTask;
    const std::size_t rowEnd = std::min(rows, rowBegin + perTask);
    const std::size_t lanes = (rowEnd - rowBegin) * panel_group;
    std::vector<Distance> first(lanes), second(lanes);
    std::vector<std::int32_t> index(lanes);
    std::vector<Distance> columnBest(reverse ? columns : 0);
    std::vector<std::int32_t> columnIndex(reverse ? columns : 0);
    LaneNeighbours<Distance> out;
    out.first = first.data();
    out.second = second.data();
    out.index = index.data();
    if (reverse) {
      out.columnBest = columnBest.data();
      out.columnIndex = columnIndex.data();
    }
    kernel(search, rowBegin, rowEnd, out);
    for (std::size_t row = rowBegin; row < rowEnd; ++row) {
      const std::size_t state = (row - rowBegin) * panel_group;
      std::int32_t bestIndex = -1;
      Distance best{}, next{};
      bool hasNext = false;
      mergeLanes(first.data() + state, second.data() + state, index.data() + state, isCandidate, bestIndex,
                 best, next, hasNext);
      result.first[row] = bestIndex;
      result.firstSquared[row] = full(row, best);
      if (hasNext) result.secondSquared[row] = full(row, next);
    }
    if (reverse) {
      // Equal distances go to the lower row whatever order the tasks finish in.
      const std::lock_guard<std::mutex> lock(reverseMutex);
      for (std::size_t c = 0; c < realColumns; ++c) {
        if (columnIndex[c] < 0) continue;
        if (reverseIndex[c] < 0 || columnBest[c] < reverseBest[c] ||
            (columnBest[c] == reverseBest[c] && columnIndex[c] < reverseIndex[c])) {
          reverseBest[c] = columnBest[c];
          reverseIndex[c] = columnIndex[c];
        }
      }
    }
  });
  if (reverse) result.reverse.assign(reverseIndex.begin(), reverseIndex.begin() + realColumns);
}

void searchBytes(const DescriptorSet& set1, const DescriptorSet& set2, int threads, bool reverse, SimdLevel level,
                 Neighbours& result) {
  const std::size_t length = static_cast<std::size_t>(set1.length);
  const std::size_t pairs = (length + 1) / 2;
  const std::size_t rows = set1.count();
  const std::size_t columns = roundUp(set2.count(), panel_column_multiple);

  // Queries: -2a as int16 pairs packed in an int32 (low half the even value), and |a|^2.
  auto queries = hwy::AllocateAligned<std::int32_t>(rows * pairs);
  auto queryNorms = hwy::AllocateAligned<std::int32_t>(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    const std::uint8_t* a = set1.bytes.data() + i * length;
    std::int32_t norm = 0;
    for (std::size_t p = 0; p < pairs; ++p) {
      const std::int32_t even = a[2 * p];
      const std::int32_t odd = 2 * p + 1 < length ? a[2 * p + 1] : 0;
      norm += even * even + odd * odd;
      const std::uint32_t low = static_cast<std::uint16_t>(-2 * even);
      const std::uint32_t high = static_cast<std::uint16_t>(-2 * odd);
      queries[i * pairs + p] = static_cast<std::int32_t>(low | (high << 16));
    }
    queryNorms[i] = norm;
  }
  // Panel: [group][pair][16 lanes][2], padding columns zero with the padding rank.
  auto panel = hwy::AllocateAligned<std::int16_t>(columns * pairs * 2);
  auto panelNorms = hwy::AllocateAligned<std::int32_t>(columns);
  std::fill(panel.get(), panel.get() + columns * pairs * 2, std::int16_t{0});
  std::fill(panelNorms.get(), panelNorms.get() + columns, byte_padding_rank);
  for (std::size_t j = 0; j < set2.count(); ++j) {
    const std::uint8_t* b = set2.bytes.data() + j * length;
    std::int16_t* group = panel.get() + (j / panel_group) * pairs * panel_group * 2;
    const std::size_t lane = j % panel_group;
    std::int32_t norm = 0;
    for (std::size_t k = 0; k < length; ++k) {
      group[((k / 2) * panel_group + lane) * 2 + k % 2] = b[k];
      norm += b[k] * b[k];
    }
    panelNorms[j] = norm;
  }
  ByteSearch search;
  search.queries = queries.get();
  search.pairs = pairs;
  search.queryNorms = queryNorms.get();
  search.panel = panel.get();
  search.panelNorms = panelNorms.get();
  search.columns = columns;
  searchRows<std::int32_t>(
      search, rows, columns, set2.count(), threads, reverse, byteNeighboursKernel(level),
      [](std::int32_t rank) { return rank < byte_padding_rank; },
      [&](std::size_t row, std::int32_t rank) {
        return static_cast<double>(static_cast<std::int64_t>(queryNorms[row]) + rank);
      },
      result);
}

void searchFloats(const DescriptorSet& set1, const DescriptorSet& set2, int threads, bool reverse, SimdLevel level,
                  Neighbours& result) {
  const std::size_t length = static_cast<std::size_t>(set1.length);
  const std::size_t columns = roundUp(set2.count(), panel_column_multiple);
  // Panel: [group][k][16 lanes]; padding columns +infinity, so never nearest.
  auto panel = hwy::AllocateAligned<float>(columns * length);
  std::fill(panel.get(), panel.get() + columns * length, std::numeric_limits<float>::infinity());
  for (std::size_t j = 0; j < set2.count(); ++j) {
    const float* b = set2.values.data() + j * length;
    float* group = panel.get() + (j / panel_group) * length * panel_group;
    for (std::size_t k = 0; k < length; ++k) group[k * panel_group + j % panel_group] = b[k];
  }
  FloatSearch search;
  search.queries = set1.values.data();
  search.length = length;
  search.panel = panel.get();
  search.columns = columns;
  searchRows<float>(
      search, set1.count(), columns, set2.count(), threads, reverse, floatNeighboursKernel(level),
      [](float distance) { return distance < std::numeric_limits<float>::infinity(); },
      [](std::size_t, float distance) { return static_cast<double>(distance); }, result);
}

bool consistent(const DescriptorSet& set) {
  const std::size_t cells = set.count() * static_cast<std::size_t>(set.length);
  return set.values.size() == cells && (set.byteValued ? set.bytes.size() == cells : set.bytes.empty());
}

// Largest magnitude of the values, or a negative number when one is not finite.
double largestMagnitude(const DescriptorSet& set) {
  double largest = 0;
  for (const float value : set.values) {
    if (!std::isfinite(value)) return -1;
    largest = std::max(largest, static_cast<double>(std::fabs(value)));
  }
  return largest;
}

}  // namespace

bool matchDescriptors(const DescriptorSet& set1, const DescriptorSet& set2, const MatchOptions& options,
                      std::vector<DescriptorMatch>& matches, std::string& message) {
  matches.clear();
  if (set1.length != set2.length) {
    message = "cannot match descriptors of length " + std::to_string(set1.length) +
              " with descriptors of length " + std::to_string(set2.length);
    return false;
  }
  if (set1.length <= 0) {
    message = "cannot match descriptors without values (length " + std::to_string(set1.length) + ")";
    return false;
  }
  if (!consistent(set1) || !consistent(set2)) {
    message = "descriptor set values disagree with its record count";
    return false;
  }
  if (set1.count() > max_descriptors || set2.count() > max_descriptors) {
    message = "too many descriptors to match: at most " + std::to_string(max_descriptors) + " per set";
    return false;
  }
  if (options.ratio && !(std::isfinite(*options.ratio) && *options.ratio > 0)) {
    message = "ratio must be a positive number, not " + std::to_string(*options.ratio);
    return false;
  }
  if (options.maxDistance && !(std::isfinite(*options.maxDistance) && *options.maxDistance >= 0)) {
    message = "maximum distance must be a number >= 0, not " + std::to_string(*options.maxDistance);
    return false;
  }
  const bool bytes = set1.byteValued && set2.byteValued && set1.length <= byte_kernel_max_length;
  if (!bytes) {
    const double largest1 = largestMagnitude(set1);
    const double largest2 = largestMagnitude(set2);
    if (largest1 < 0 || largest2 < 0) {
      message = "descriptor values must be finite numbers";
      return false;
    }
    // The float sum can round above the exact one: keep a factor 2 of room.
    const double boundSquared = (largest1 + largest2) * (largest1 + largest2) * set1.length;
    if (boundSquared > FLT_MAX / 2) {
      message = "descriptor values too large: squared distances could exceed the float range";
      return false;
    }
  }
  if (set1.count() == 0 || set2.count() == 0) return true;

  Neighbours neighbours;
  if (bytes) {
    searchBytes(set1, set2, options.threads, options.mutual, options.level, neighbours);
  } else {
    searchFloats(set1, set2, options.threads, options.mutual, options.level, neighbours);
  }
  const double ratioSquared = options.ratio ? *options.ratio * *options.ratio : 0;
  for (std::size_t i = 0; i < set1.count(); ++i) {
    const std::int32_t j = neighbours.first[i];
    const double firstSquared = neighbours.firstSquared[i];
    const double secondSquared = neighbours.secondSquared[i];
    if (options.ratio && secondSquared >= 0 && !(firstSquared < ratioSquared * secondSquared)) continue;
    if (options.mutual && neighbours.reverse[static_cast<std::size_t>(j)] != static_cast<std::int32_t>(i))
      continue;
    const double distance = std::sqrt(firstSquared);
    if (options.maxDistance && !(distance <= *options.maxDistance)) continue;
    DescriptorMatch match;
    match.index1 = i;
    match.index2 = static_cast<std::size_t>(j);
    match.distance = distance;
    match.secondDistance = secondSquared >= 0 ? std::sqrt(secondSquared) : no_second_distance;
    matches.push_back(match);
  }
  return true;
}

}  // namespace regdesc
