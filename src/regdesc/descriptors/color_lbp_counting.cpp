// The two counting roads of the colour LBP features.
#include <regdesc/descriptors/color_lbp_counting.h>

#include <algorithm>
#include <cstdint>

namespace regdesc {

namespace {

constexpr unsigned float_count_limit = 1u << 24;  // above this, adding 1.0f changes nothing

// Work of the sweep per swept pixel, in units of one direct pixel visit: the 128
// integral-image additions are vectorised, a direct visit is a cache read and two
// dependent float additions.
constexpr double sweep_cost_per_pixel = 8.0;

}  // namespace

float floatCount(unsigned n) { return static_cast<float>(std::min(n, float_count_limit)); }

void countWindowsDirect(ColorLbpCodeCache& cache, const std::vector<ClbpWindow>& windows,
                        float* const* histograms) {
  for (std::size_t w = 0; w < windows.size(); ++w) {
    const ClbpWindow& window = windows[w];
    if (window.empty()) continue;
    float* histogram = histograms[w];
    for (long long row = window.rowFirst; row < window.rowEnd; ++row) {
      for (long long column = window.columnFirst; column < window.columnEnd; ++column) {
        unsigned char pattern, colour;
        cache.codes(static_cast<unsigned>(row), static_cast<unsigned>(column), pattern, colour);
        histogram[pattern] += 1.0f;
        histogram[colour] += 1.0f;
      }
    }
  }
}

// The histogram of rows [r0, r1) x columns [c0, c1) is I(r1, c1) - I(r1, c0) - I(r0, c1)
// + I(r0, c0), with I(r, c) the per-bin counts of rows < r and columns < c. The sweep
// keeps only the row of I at the current row r, as (columns + 1) x 128 counts, and
// takes each window's two differences when it passes r0 and r1. Counts are exact
// integers (uint32 arithmetic wraps, but every window's total fits), so the result
// equals the direct loop's once converted like its float additions.
void countWindowsIntegral(ColorLbpCodeCache& cache, const std::vector<ClbpWindow>& windows,
                          float* const* histograms) {
  struct Event {
    long long row;
    std::size_t window;
    bool closing;  // true at rowEnd (add), false at rowFirst (subtract)
  };
  std::vector<Event> events;
  long long rowFirst = 0, rowEnd = 0, columnFirst = 0, columnEnd = 0;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    const ClbpWindow& window = windows[w];
    if (window.empty()) continue;
    if (events.empty()) {
      rowFirst = window.rowFirst, rowEnd = window.rowEnd;
      columnFirst = window.columnFirst, columnEnd = window.columnEnd;
    }
    rowFirst = std::min(rowFirst, window.rowFirst);
    rowEnd = std::max(rowEnd, window.rowEnd);
    columnFirst = std::min(columnFirst, window.columnFirst);
    columnEnd = std::max(columnEnd, window.columnEnd);
    events.push_back({window.rowFirst, w, false});
    events.push_back({window.rowEnd, w, true});
  }
  if (events.empty()) return;
  std::sort(events.begin(), events.end(),
            [](const Event& a, const Event& b) { return a.row < b.row; });

  const std::size_t columns = static_cast<std::size_t>(columnEnd - columnFirst);
  std::vector<std::uint32_t> integral((columns + 1) * clbp_length, 0);  // I at the current row
  std::vector<std::uint32_t> counts(windows.size() * clbp_length, 0);
  alignas(64) std::uint32_t rowCounts[clbp_length];
  std::size_t next = 0;
  for (long long row = rowFirst; row <= rowEnd; ++row) {
    for (; next < events.size() && events[next].row == row; ++next) {
      const ClbpWindow& window = windows[events[next].window];
      const std::uint32_t* right = &integral[(window.columnEnd - columnFirst) * clbp_length];
      const std::uint32_t* left = &integral[(window.columnFirst - columnFirst) * clbp_length];
      std::uint32_t* count = &counts[events[next].window * clbp_length];
      if (events[next].closing) {
        for (int b = 0; b < clbp_length; ++b) count[b] += right[b] - left[b];
      } else {
        for (int b = 0; b < clbp_length; ++b) count[b] -= right[b] - left[b];
      }
    }
    if (row == rowEnd) break;
    // Add this row: column c of I grows by the row's counts over columns < c.
    std::fill_n(rowCounts, clbp_length, 0u);
    for (std::size_t c = 0; c < columns; ++c) {
      unsigned char pattern, colour;
      cache.codes(static_cast<unsigned>(row), static_cast<unsigned>(columnFirst + static_cast<long long>(c)),
                  pattern, colour);
      ++rowCounts[pattern];
      ++rowCounts[colour];
      std::uint32_t* column = &integral[(c + 1) * clbp_length];
      for (int b = 0; b < clbp_length; ++b) column[b] += rowCounts[b];
    }
  }
  for (std::size_t w = 0; w < windows.size(); ++w) {
    for (int b = 0; b < clbp_length; ++b) histograms[w][b] = floatCount(counts[w * clbp_length + b]);
  }
}

ClbpCounting fasterCounting(const std::vector<ClbpWindow>& windows) {
  double directVisits = 0;
  long long rowFirst = 0, rowEnd = 0, columnFirst = 0, columnEnd = 0;
  bool any = false;
  for (const ClbpWindow& window : windows) {
    if (window.empty()) continue;
    directVisits += static_cast<double>(window.rowEnd - window.rowFirst) *
                    static_cast<double>(window.columnEnd - window.columnFirst);
    if (!any) {
      rowFirst = window.rowFirst, rowEnd = window.rowEnd;
      columnFirst = window.columnFirst, columnEnd = window.columnEnd;
      any = true;
    }
    rowFirst = std::min(rowFirst, window.rowFirst);
    rowEnd = std::max(rowEnd, window.rowEnd);
    columnFirst = std::min(columnFirst, window.columnFirst);
    columnEnd = std::max(columnEnd, window.columnEnd);
  }
  const double swept = static_cast<double>(rowEnd - rowFirst) * static_cast<double>(columnEnd - columnFirst);
  return directVisits > sweep_cost_per_pixel * swept ? ClbpCounting::integral : ClbpCounting::direct;
}

void countWindows(ColorLbpCodeCache& cache, const std::vector<ClbpWindow>& windows,
                  float* const* histograms, ClbpCounting counting) {
  if (counting == ClbpCounting::automatic) counting = fasterCounting(windows);
  if (counting == ClbpCounting::integral) {
    countWindowsIntegral(cache, windows, histograms);
  } else {
    countWindowsDirect(cache, windows, histograms);
  }
}

}  // namespace regdesc
