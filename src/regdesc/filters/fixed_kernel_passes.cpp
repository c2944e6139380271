// Fixed-kernel line passes: one kernel description per pass, applied along rows or
// columns by two shared loops.
#include <regdesc/filters/fixed_kernel_passes.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <regdesc/filters/filter_images.h>

namespace regdesc {

namespace {

enum class PassKind { smoothing, derivative };

template <int Taps>
struct LineKernel {
  PassKind kind;
  int first;                   // offset of the first tap
  std::array<double, Taps> w;  // tap weights, from offset first upwards
  int minLength = Taps;        // shorter lines are copied or zeroed
  int zeroFrame = 0;           // samples at each end of the line set to 0
  bool endWeightSet = false;   // out[0] and out[N-1] give their end sample endWeight
  double endWeight = 0;
};

constexpr LineKernel<3> conv3{
    .kind = PassKind::smoothing, .first = -1, .w = {0.1664, 0.6672, 0.1664}};
constexpr LineKernel<5> conv5{
    .kind = PassKind::smoothing, .first = -2, .w = {0.0545, 0.2442, 0.4026, 0.2442, 0.0545}};
constexpr LineKernel<7> conv_sqrt2{
    .kind = PassKind::smoothing, .first = -3, .w = {0.03, 0.105, 0.222, 0.286, 0.222, 0.105, 0.03}};
constexpr LineKernel<9> smooth9{
    .kind = PassKind::smoothing,
    .first = -4,
    .w = {0.0276, 0.0663, 0.1238, 0.1802, 0.2042, 0.1802, 0.1238, 0.0663, 0.0276}};
constexpr LineKernel<4> der4{
    .kind = PassKind::derivative, .first = -1, .w = {-0.1013, -0.262, 0.262, 0.1013}};
constexpr LineKernel<7> der6{.kind = PassKind::derivative,
                             .first = -3,
                             .w = {-0.0133, -0.108, -0.242, 0, 0.242, 0.108, 0.0133}};
constexpr int der8_zero_frame = 2;
constexpr LineKernel<9> der8_h{
    .kind = PassKind::derivative,
    .first = -4,
    .w = {-0.027, -0.0486, -0.0605, -0.0486, 0, 0.0486, 0.0605, 0.0486, 0.027},
    .zeroFrame = der8_zero_frame};
// Not the mirror of der8_h: the taps at offsets -1 and 1 are 0.044 here.
constexpr LineKernel<9> der8_v{
    .kind = PassKind::derivative,
    .first = -4,
    .w = {-0.027, -0.0486, -0.0605, -0.044, 0, 0.044, 0.0605, 0.0486, 0.027},
    .zeroFrame = der8_zero_frame};
constexpr LineKernel<7> der_xx7{.kind = PassKind::derivative,
                                .first = -3,
                                .w = {0.056, 0.1051, -0.0471, -0.2281, -0.0471, 0.1051, 0.056}};
// The end samples weigh -0.243 at the ends (replication alone would give -0.242), so
// that a constant line gives 0 there.
constexpr LineKernel<11> der_xx9{
    .kind = PassKind::derivative,
    .first = -5,
    .w = {0.128, 0.216, 0.216, 0, -0.317, -0.485, -0.317, 0, 0.216, 0.216, 0.128},
    .endWeightSet = true,
    .endWeight = -0.243};

// True when every tap of position i falls inside a line of n samples.
template <int Taps>
bool tapsInside(const LineKernel<Taps>& k, int i, int n) {
  return i + k.first >= 0 && i + k.first + Taps - 1 <= n - 1;
}

// Weights of position i near an end of a line of n >= 2 samples, as (source index,
// weight) pairs in index order: taps at or beyond an end add their weights to that end
// sample. Returns the number of pairs.
template <int Taps>
int borderWeights(const LineKernel<Taps>& k, int i, int n, int* index, double* weight) {
  double low = 0, high = 0;
  bool anyLow = false, anyHigh = false;
  int middle[Taps];
  double middleWeight[Taps];
  int count = 0;
  for (int t = 0; t < Taps; ++t) {
    const int j = i + k.first + t;
    if (j <= 0) {
      low += k.w[t];
      anyLow = true;
    } else if (j >= n - 1) {
      high += k.w[t];
      anyHigh = true;
    } else {
      middle[count] = j;
      middleWeight[count] = k.w[t];
      ++count;
    }
  }
  if (k.endWeightSet && i == 0) low = k.endWeight;
  if (k.endWeightSet && i == n - 1) high = k.endWeight;
  int pairs = 0;
  if (anyLow) {
    index[pairs] = 0;
    weight[pairs++] = low;
  }
  for (int m = 0; m < count; ++m) {
    index[pairs] = middle[m];
    weight[pairs++] = middleWeight[m];
  }
  if (anyHigh) {
    index[pairs] = n - 1;
    weight[pairs++] = high;
  }
  return pairs;
}

bool inFrame(int zeroFrame, int i, int n) { return i < zeroFrame || i >= n - zeroFrame; }

// A line the kernel cannot reach: copied for smoothing, zero for a derivative.
template <int Taps>
void fillShortLine(const LineKernel<Taps>& k, const float* src, float* dst, int n, int step) {
  for (int i = 0; i < n; ++i) dst[i * step] = k.kind == PassKind::smoothing ? src[i * step] : 0.0f;
}

// The pass along every row.
template <int Taps>
void passAlongRows(const LineKernel<Taps>& k, const ImageContent* in, ImageContent* out) {
  const int n = static_cast<int>(in->width);
  int index[Taps + 2];
  double weight[Taps + 2];
  for (unsigned r = 0; r < in->height; ++r) {
    const float* src = in->floatGray[r];
    float* dst = out->floatGray[r];
    if (n < k.minLength) {
      fillShortLine(k, src, dst, n, 1);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (inFrame(k.zeroFrame, i, n)) {
        dst[i] = 0;
      } else if (tapsInside(k, i, n)) {
        const float* s = src + i + k.first;
        double sum = 0;
        for (int t = 0; t < Taps; ++t) sum += k.w[t] * s[t];
        dst[i] = static_cast<float>(sum);
      } else {
        const int count = borderWeights(k, i, n, index, weight);
        double sum = 0;
        for (int j = 0; j < count; ++j) sum += weight[j] * src[index[j]];
        dst[i] = static_cast<float>(sum);
      }
    }
  }
}

// The pass along every column, computed row by row over all columns at once.
template <int Taps>
void passAlongColumns(const LineKernel<Taps>& k, const ImageContent* in, ImageContent* out) {
  const int n = static_cast<int>(in->height);
  const unsigned width = in->width;
  if (n < k.minLength) {
    for (unsigned c = 0; c < width; ++c)
      fillShortLine(k, in->floatGray[0] + c, out->floatGray[0] + c, n, static_cast<int>(width));
    return;
  }
  int index[Taps + 2];
  double weight[Taps + 2];
  const float* rows[Taps + 2];
  for (int i = 0; i < n; ++i) {
    float* dst = out->floatGray[i];
    if (inFrame(k.zeroFrame, i, n)) {
      std::fill_n(dst, width, 0.0f);
    } else if (tapsInside(k, i, n)) {
      for (int t = 0; t < Taps; ++t) rows[t] = in->floatGray[i + k.first + t];
      for (unsigned c = 0; c < width; ++c) {
        double sum = 0;
        for (int t = 0; t < Taps; ++t) sum += k.w[t] * rows[t][c];
        dst[c] = static_cast<float>(sum);
      }
    } else {
      const int count = borderWeights(k, i, n, index, weight);
      for (int j = 0; j < count; ++j) rows[j] = in->floatGray[index[j]];
      for (unsigned c = 0; c < width; ++c) {
        double sum = 0;
        for (int j = 0; j < count; ++j) sum += weight[j] * rows[j][c];
        dst[c] = static_cast<float>(sum);
      }
    }
  }
}

enum class Direction { alongRows, alongColumns };

template <int Taps>
void runPass(const LineKernel<Taps>& k, Direction direction, const char* name, ImageContent* in,
             ImageContent* out) {
  if (!checkFilterImages(in, out, name)) return;
  ImageContent copy;
  const ImageContent* source = filterSource(in, out, copy);
  if (direction == Direction::alongRows)
    passAlongRows(k, source, out);
  else
    passAlongColumns(k, source, out);
}

}  // namespace

void HorConv3(ImageContent* in, ImageContent* out) {
  runPass(conv3, Direction::alongRows, "HorConv3", in, out);
}
void VerConv3(ImageContent* in, ImageContent* out) {
  runPass(conv3, Direction::alongColumns, "VerConv3", in, out);
}
void HorConv5(ImageContent* in, ImageContent* out) {
  runPass(conv5, Direction::alongRows, "HorConv5", in, out);
}
void VerConv5(ImageContent* in, ImageContent* out) {
  runPass(conv5, Direction::alongColumns, "VerConv5", in, out);
}
void HorConvSqrt2(ImageContent* in, ImageContent* out) {
  runPass(conv_sqrt2, Direction::alongRows, "HorConvSqrt2", in, out);
}
void VerConvSqrt2(ImageContent* in, ImageContent* out) {
  runPass(conv_sqrt2, Direction::alongColumns, "VerConvSqrt2", in, out);
}
void smoothXXH9(ImageContent* in, ImageContent* out) {
  runPass(smooth9, Direction::alongRows, "smoothXXH9", in, out);
}
void smoothYYV9(ImageContent* in, ImageContent* out) {
  runPass(smooth9, Direction::alongColumns, "smoothYYV9", in, out);
}
void DerHConv4(ImageContent* in, ImageContent* out) {
  runPass(der4, Direction::alongRows, "DerHConv4", in, out);
}
void DerVConv4(ImageContent* in, ImageContent* out) {
  runPass(der4, Direction::alongColumns, "DerVConv4", in, out);
}
void DerHConv6(ImageContent* in, ImageContent* out) {
  runPass(der6, Direction::alongRows, "DerHConv6", in, out);
}
void DerVConv6(ImageContent* in, ImageContent* out) {
  runPass(der6, Direction::alongColumns, "DerVConv6", in, out);
}
void DerHConv8(ImageContent* in, ImageContent* out) {
  runPass(der8_h, Direction::alongRows, "DerHConv8", in, out);
}
void DerVConv8(ImageContent* in, ImageContent* out) {
  runPass(der8_v, Direction::alongColumns, "DerVConv8", in, out);
}
void DerXXH7(ImageContent* in, ImageContent* out) {
  runPass(der_xx7, Direction::alongRows, "DerXXH7", in, out);
}
void DerYYV7(ImageContent* in, ImageContent* out) {
  runPass(der_xx7, Direction::alongColumns, "DerYYV7", in, out);
}
void DerXXH9(ImageContent* in, ImageContent* out) {
  runPass(der_xx9, Direction::alongRows, "DerXXH9", in, out);
}
void DerYYV9(ImageContent* in, ImageContent* out) {
  runPass(der_xx9, Direction::alongColumns, "DerYYV9", in, out);
}

}  // namespace regdesc
