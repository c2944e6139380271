// List statistics: extremes, mean, median, quantile, histogram and scale index.
#include <regdesc/support/statistics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace regdesc {

namespace {
constexpr float percent = 100.0f;
constexpr float no_scale_difference = 10000.0f;  // larger than any log-scale difference
}  // namespace

float min(std::vector<float>& v) {
  if (v.empty()) return std::numeric_limits<float>::quiet_NaN();
  float smallest = v[0];
  for (float value : v)
    if (value < smallest) smallest = value;
  return smallest;
}

float max(std::vector<float>& v) {
  if (v.empty()) return std::numeric_limits<float>::quiet_NaN();
  float largest = v[0];
  for (float value : v)
    if (value > largest) largest = value;
  return largest;
}

float mean(std::vector<float>& v) {
  float sum = 0.0f;
  for (float value : v) sum += value;
  return sum / static_cast<float>(v.size());
}

// The values are taken out smallest first, the first of equal values first. A stable
// sort puts them in that order; with NaN in the list, which breaks the ordering, the
// extraction is done one value at a time as described.
float median(std::vector<float>& v) {
  const std::size_t n = v.size();
  if (n <= 1) return 0.0f;
  const std::size_t k = n - n / 2;
  std::vector<float> smallest;
  if (std::none_of(v.begin(), v.end(), [](float value) { return std::isnan(value); })) {
    smallest = v;
    std::stable_sort(smallest.begin(), smallest.end());
    smallest.resize(k);
  } else {
    std::vector<float> rest = v;
    while (smallest.size() < k) {
      std::size_t position = 0;
      for (std::size_t i = 1; i < rest.size(); i++)
        if (rest[i] < rest[position]) position = i;
      smallest.push_back(rest[position]);
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(position));
    }
  }
  // With two values only one is kept; the result is still the mean of both.
  const float second = k >= 2 ? smallest[k - 2] : (v[0] == smallest[0] ? v[1] : v[0]);
  const float result = (smallest[k - 1] + second) * 0.5f;
  v = smallest;
  return result;
}

float median2(std::vector<float>& v, float q) {
  const float position = static_cast<float>(v.size()) * q;
  if (v.empty() || std::isnan(position)) return std::numeric_limits<float>::quiet_NaN();
  const float last = static_cast<float>(v.size() - 1);
  const float clamped = std::clamp(position, 0.0f, last);
  const float lo = std::floor(clamped);
  const float hi = std::ceil(clamped);
  const float low = v[static_cast<std::size_t>(lo)];
  const float high = v[static_cast<std::size_t>(hi)];
  // The product and the sum in double, stored as float.
  return static_cast<float>(low + static_cast<double>(high - low) * (clamped - lo));
}

// Besides the stated stops, the loop ends when an edge reaches hi (for an ascending list
// the last value below hi has been counted by then) or when adding the bin width no
// longer moves the edge, so that unordered values or a width lost to rounding can't
// make it run forever.
std::vector<float> hist(std::vector<float>& v, float lo, float hi, int nbins) {
  std::vector<float> bins;
  if (nbins < 1) return bins;
  const std::size_t n = v.size();
  std::size_t i = 0;
  while (i < n && !(v[i] >= lo)) i++;
  if (i == n || v[i] >= hi) return bins;
  const float width = (hi - lo) / static_cast<float>(nbins);
  float edge = lo + width;
  for (;;) {
    int count = 0;
    while (i < n && v[i] < edge && v[i] < hi) {
      count++;
      i++;
    }
    bins.push_back(static_cast<float>(count) / static_cast<float>(n) * percent);
    if (i == n || v[i] >= hi || !(edge < hi)) return bins;
    const float next = edge + width;
    if (!(next > edge)) return bins;
    edge = next;
  }
}

int getScaleIndex(float s, std::vector<float> scales, int start) {
  const float ls = std::log(s);
  float best = no_scale_difference;
  int index = -1;
  const int size = static_cast<int>(scales.size());
  if (ls >= 0) {
    for (int i = std::max(start, 0); i < size; i++) {
      const float difference = std::fabs(ls - scales[i]);
      if (difference < best) {
        best = difference;
        index = i;
      }
    }
  } else {
    for (int i = std::min(start - 1, size - 1); i >= 0; i--) {
      const float difference = std::fabs(ls - scales[i]);
      if (difference < best) {
        best = difference;
        index = i;
      }
    }
  }
  return index;
}

}  // namespace regdesc
