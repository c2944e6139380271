// Fast SIFT-grid sampling: grid positions a row at a time, the cell weights and
// orientation factors of a row's samples a vector at a time, additions in sample order
// on a padded histogram. The vector work is in sift_grid_kernels.cpp, written once and
// compiled per instruction set, chosen by the caller's vector level.
#include <regdesc/descriptors/sift_grid_sampler.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <regdesc/descriptors/sift_grid_kernels.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

namespace {

inline float* paddedCell(float* bins, int r, int c) {
  return bins + ((r + 1) * padded_side + (c + 1)) * sift_ori_bins;
}

// Per-window scratch rows, kept between calls so that no sample allocates. The column
// arrays are indexed by column offset; the sample arrays by the samples of a row that
// fall inside the grid, in column order.
struct SamplerScratch {
  std::vector<float> sinColumn, cosColumn, rx, cx;
  std::vector<float> m;            // magnitudes weighted by the mask
  std::vector<float> weights;      // four cell weights per sample
  std::vector<float> orientation;  // two orientation factors per sample
  std::vector<int> first;          // first bin per sample
  void resize(int columns) {
    const std::size_t n = static_cast<std::size_t>(columns) + grid_row_slack;
    for (std::vector<float>* v : {&sinColumn, &cosColumn, &rx, &cx, &m}) v->resize(n);
    weights.resize(4 * n);
    orientation.resize(2 * n);
    first.resize(n);
  }
  RowWeights rowWeights() {
    return {weights.data(), orientation.data(), first.data(), weights.size() / 4};
  }
};

// One descriptor's sampling, a row at a time: prepareRow computes the weights of the
// next row's samples inside the grid, addRow adds their shares.
class SiftGridSampler {
 public:
  void start(const float* vec, const SiftWindow& window, float angle, SimdLevel level) {
    window_ = &window;
    angle_ = angle;
    kernels_ = siftGridKernels(level);
    // Kept in double, stored as float: part of the result.
    b_ = static_cast<float>((sift_index_size + 1) / (2.0 * window.R));
    cs_ = std::cos(angle);
    sn_ = std::sin(angle);
    dy_ = window.dyFirst;
    columns_ = window.dxLast - window.dxFirst + 1;
    scratch_.resize(columns_);
    for (int k = 0; k < columns_; ++k) {
      const float dx = static_cast<float>(window.dxFirst + k);
      scratch_.cosColumn[k] = cs_ * dx;
      scratch_.sinColumn[k] = sn_ * dx;
    }
    std::fill_n(bins_, padded_bins, 0.0f);
    for (int r = 0; r < sift_index_size; ++r) {
      for (int c = 0; c < sift_index_size; ++c) {
        std::copy_n(vec + (r * sift_index_size + c) * sift_ori_bins, sift_ori_bins, paddedCell(bins_, r, c));
      }
    }
  }

  // Weights of the next row that has samples inside the grid; their number, 0 at the end.
  int prepareRow() {
    const SiftWindow& window = *window_;
    float* const rxRow = scratch_.rx.data();
    float* const cxRow = scratch_.cx.data();
    for (; dy_ <= window.dyLast; ++dy_) {
      const int dy = dy_;
      // The grid offset 1.5 is added in float: for a float v, v + 1.5 rounded once to
      // float equals v + 1.5 rounded to double and then to float (the double sum is
      // exact unless |v| < 2^-30, where both give 1.5). Grid positions are monotonic
      // along a row (each rounding step is), so the samples inside the grid form one
      // run of columns.
      int kFirst = 0, kLast = -1;
      kernels_.gridPositions(rxRow, cxRow, scratch_.sinColumn.data(), scratch_.cosColumn.data(), columns_, b_,
                             cs_ * static_cast<float>(dy), sn_ * static_cast<float>(dy), &kFirst, &kLast);
      if (kLast < 0) continue;
      const int count = kLast - kFirst + 1;
      const long long first = window.centreColumn + window.dxFirst + kFirst;  // first column used
      const float* m = window.magnitude[window.centreRow + dy] + first;
      const float* orientationRow = window.orientation[window.centreRow + dy] + first;
      if (dy < window.dyLast) {
        // The next row's samples are asked for while this row is worked on: large
        // regions reach well beyond the caches, and the orientations are read here first.
        constexpr int floats_per_line = 16;
        const float* nextMagnitude = window.magnitude[window.centreRow + dy + 1] + first;
        const float* nextOrientation = window.orientation[window.centreRow + dy + 1] + first;
        for (int k = 0; k < count; k += floats_per_line) {
          __builtin_prefetch(nextMagnitude + k);
          __builtin_prefetch(nextOrientation + k);
        }
      }
      if (window.mask != nullptr) {
        const float* maskRow = window.mask[window.R + dy] + (window.R + window.dxFirst + kFirst);
        float* weighted = scratch_.m.data();
        for (int t = 0; t < count; ++t) weighted[t] = m[t] * maskRow[t];
        m = weighted;
      }
      const GridSamples samples{m, orientationRow, rxRow + kFirst, cxRow + kFirst, angle_};
      kernels_.rowWeights(samples, count, scratch_.rowWeights());
      ++dy_;
      return count;
    }
    return 0;
  }

  // Adds the shares of every sample of the prepared row, count of them.
  void addRow(int count) { kernels_.addRowWeights(bins_, scratch_.rowWeights(), count); }

  void finish(float* vec) {
    for (int r = 0; r < sift_index_size; ++r) {
      for (int c = 0; c < sift_index_size; ++c) {
        std::copy_n(paddedCell(bins_, r, c), sift_ori_bins, vec + (r * sift_index_size + c) * sift_ori_bins);
      }
    }
  }

 private:
  const SiftWindow* window_ = nullptr;
  float angle_ = 0, b_ = 0, cs_ = 1, sn_ = 0;
  int dy_ = 0, columns_ = 0;
  SiftGridKernels kernels_{};
  SamplerScratch scratch_;
  alignas(64) float bins_[padded_bins] = {};
};

}  // namespace

void sampleSiftGrid(float* vec, const SiftWindow& window, float angle, SimdLevel level) {
  static thread_local SiftGridSampler sampler;
  sampler.start(vec, window, angle, std::min(level, processorSimdLevel()));
  for (int count = sampler.prepareRow(); count > 0; count = sampler.prepareRow()) sampler.addRow(count);
  sampler.finish(vec);
}

}  // namespace regdesc
