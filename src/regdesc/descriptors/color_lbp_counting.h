// Histograms of the colour LBP codes over many rectangular windows, by two roads that
// give the same bytes: the direct loop over every pixel of every window, and a row sweep
// over per-bin integral images whose cost does not depend on the window sizes.
#pragma once

#include <vector>

#include <regdesc/descriptors/color_lbp_codes.h>

namespace regdesc {

// Rows [rowFirst, rowEnd) and columns [columnFirst, columnEnd) of the image; empty when
// either range is. Non-empty windows keep clbp_margin from every border.
struct ClbpWindow {
  long long rowFirst = 0, rowEnd = 0;
  long long columnFirst = 0, columnEnd = 0;
  bool empty() const { return rowEnd <= rowFirst || columnEnd <= columnFirst; }
};

enum class ClbpCounting {
  automatic,  // whichever road is expected to be faster
  direct,     // every pixel of every window
  integral,   // row sweep over per-bin integral images
};

// Fills histograms[w] (clbp_length floats, zeroed by the caller) for every window w: 1 is
// added to the entry of each pixel's LBP code and to the entry of its colour code, in
// float. Both roads give identical bytes, including the saturation of a float count at
// 2^24.
void countWindowsDirect(ColorLbpCodeCache& cache, const std::vector<ClbpWindow>& windows,
                        float* const* histograms);
void countWindowsIntegral(ColorLbpCodeCache& cache, const std::vector<ClbpWindow>& windows,
                          float* const* histograms);
// The road chosen by ClbpCounting::automatic for these windows.
ClbpCounting fasterCounting(const std::vector<ClbpWindow>& windows);
void countWindows(ColorLbpCodeCache& cache, const std::vector<ClbpWindow>& windows,
                  float* const* histograms, ClbpCounting counting);

// The float that n additions of 1.0f to 0 give: n up to 2^24, then 2^24 (adding 1 to
// 2^24 rounds back to 2^24).
float floatCount(unsigned n);

}  // namespace regdesc
