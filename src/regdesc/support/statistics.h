// Simple statistics of float lists: extremes, mean, the library's median, interpolated
// quantiles, percentage histograms and the nearest log-scale index.
#pragma once

#include <vector>

namespace regdesc {

// Smallest and largest value; NaN for an empty list.
float min(std::vector<float>& v);
float max(std::vector<float>& v);
// sum / size in float; an empty list gives 0 / 0 (NaN).
float mean(std::vector<float>& v);
// With n values, the mean of the two largest of the n - n/2 smallest values, and v
// becomes those n - n/2 smallest values in ascending order. For two values the result
// is their mean; for fewer it is 0 and v is unchanged. Not the textbook median: for odd
// n it averages the middle value with the one below it.
float median(std::vector<float>& v);
// Interpolated value at position size * q of an ascending list; positions outside the
// list are clamped to its ends. NaN for an empty list or a NaN position.
float median2(std::vector<float>& v, float q);
// Bins of width (hi - lo) / nbins from lo over an ascending list: each the percentage of
// all values (those below lo included) that fall in it. Bins stop after the one holding
// the last value below hi, so there can be fewer than nbins. Empty when no value lies in
// [lo, hi) or nbins < 1.
std::vector<float> hist(std::vector<float>& v, float lo, float hi, int nbins);
// Index of the entry of scales (log-scales) nearest to ln(s): searched forward from start
// when ln(s) >= 0 (first of equal distances wins), backward from start - 1 otherwise
// (last of equal distances wins); -1 when nothing is searched. Indices outside the list
// are not searched.
int getScaleIndex(float s, std::vector<float> scales, int start);

}  // namespace regdesc
