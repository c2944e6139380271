// Point filters on the cached sampled Gaussian tables, and two kernels of their own:
// the anisotropic average and the drawing of the Laplacian kernel.
#include <regdesc/filters/gaussian_filters.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/gaussian_kernels.h>

namespace regdesc {

namespace {

// Half-width of the anisotropic kernel per unit of scale.
constexpr float smooth_reach = 3.0f;

// True when the square window of half-width size around (x, y) lies inside img.
bool windowInside(int x, int y, const ImageContent* img, int size) {
  // Computed in 64 bits so that x or y plus or minus size cannot overflow an int. With size 2 and
  // width 10, x may run from 2 to 7.
  const long long left = static_cast<long long>(x) - size, top = static_cast<long long>(y) - size;
  const long long right = static_cast<long long>(x) + size,
                  bottom = static_cast<long long>(y) + size;
  return left >= 0 && top >= 0 && right < img->width && bottom < img->height;
}

// Window sum of T (half-width size) at (x, y), row by row in float; transposed reads
// T[dx][dy] instead of T[dy][dx].
float windowSum(int x, int y, const ImageContent* img, float** T, int size, bool transposed) {
  // An unusable image, a missing table or a window crossing the border gives 0, which a caller
  // cannot tell from a true zero response.
  if (!isFloatImage(img) || T == nullptr || !windowInside(x, y, img, size)) return 0;
  float sum = 0;
  for (int dy = -size; dy <= size; ++dy) {
    const float* row = img->floatGray[y + dy];
    for (int dx = -size; dx <= size; ++dx) {
      // Offsets run from -size to size while table indices start at 0, hence the shift by size.
      const float weight = transposed ? T[dx + size][dy + size] : T[dy + size][dx + size];
      sum += weight * row[x + dx];
    }
  }
  return sum;
}

// Reading a table transposed swaps the roles of x and y, so one stored table serves both
// derivatives.
enum class Apply { direct, transposed };

// The kernel is used only inside the callback, and just the float result leaves it; result stays 0
// if the callback does not run.
float pointFilter(GaussKind kind, Apply apply, int x, int y, ImageContent* img, float sigma) {
  float result = 0;
  withGaussKernel(kind, sigma, [&](const GaussianKernels& k) {
    // The sum is divided by k.total for every kind; the x kind is divided by sum_x as well.
    result = windowSum(x, y, img, k.table(kind), k.size, apply == Apply::transposed) / k.total;
    if (kind == GaussKind::x) {
      // With size 0 the x table is a single 0 and so is sum_x: the derivative is 0.
      result = k.sum_x != 0 ? result / k.sum_x : 0.0f;
    }
  });
  return result;
}

}  // namespace

// Returns the raw window sum, without the division by total that the point filters apply.
float convolution(int x, int y, ImageContent* img, float** T) {
  return windowSum(x, y, img, T, gaussTableSize(T), false);
}

float inv_convolution(int x, int y, ImageContent* img, float** T) {
  return windowSum(x, y, img, T, gaussTableSize(T), true);
}

float smoothf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::base, Apply::direct, x, y, img, sigma);
}
float dXf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::x, Apply::direct, x, y, img, sigma);
}
float dYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::x, Apply::transposed, x, y, img, sigma);
}
float dXXf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xx, Apply::direct, x, y, img, sigma);
}
float dYYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xx, Apply::transposed, x, y, img, sigma);
}
float dXYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xy, Apply::direct, x, y, img, sigma);
}
float dXXXf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xxx, Apply::direct, x, y, img, sigma);
}
float dYYYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xxx, Apply::transposed, x, y, img, sigma);
}
float dXXYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xxy, Apply::direct, x, y, img, sigma);
}
// Uses the xxy table with its indices swapped, so the two orders in x become orders in y.
float dXYYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xxy, Apply::transposed, x, y, img, sigma);
}
float dXXXXf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xxxx, Apply::direct, x, y, img, sigma);
}
float dYYYYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xxxx, Apply::transposed, x, y, img, sigma);
}
float dXXXYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xxxy, Apply::direct, x, y, img, sigma);
}
float dXYYYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xxxy, Apply::transposed, x, y, img, sigma);
}
float dXXYYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::xxyy, Apply::direct, x, y, img, sigma);
}
// Takes one pass over the lap table instead of adding dXXf and dYYf.
float dXX_YYf(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(GaussKind::lap, Apply::direct, x, y, img, sigma);
}

// Ends the process when trySmooth returns false, which happens for a null or empty image; other
// unusable input yields 0.
float smooth(int x, int y, ImageContent* img, float sx, float sy) {
  float value = 0;
  if (!trySmooth(x, y, img, sx, sy, value)) std::exit(1);
  return value;
}

// Returning true does not mean that a value was computed: invalid scales, a non-float image or a
// window crossing the border also return true, with value 0.
bool trySmooth(int x, int y, ImageContent* img, float sx, float sy, float& value) {
  value = 0;
  // Must precede the half-width computation, where width - 1 would wrap around for an unsigned
  // width of 0.
  if (img == nullptr || img->width == 0 || img->height == 0) {
    std::cout << "smoothing scale bigger than image" << std::endl;
    return false;
  }
  if (!std::isfinite(sx) || !std::isfinite(sy) || sx <= 0 || sy <= 0) {
    std::cout << "smooth: invalid scales " << sx << " " << sy << std::endl;
    return true;
  }
  // Limited in float first, so that a huge scale never overflows the int.
  const unsigned halfWidthX = (img->width - 1) / 2, halfWidthY = (img->height - 1) / 2;
  // rintf rounds halves to even in the default rounding mode: a scale of 1.5 gives 4.5 and so 4. A
  // scale of 0.1 gives 0, a window of one pixel.
  const float hxf = rintf(smooth_reach * sx), hyf = rintf(smooth_reach * sy);
  // The limit is the largest half-width that fits the image at all. For width 10 it is 4, so a
  // scale of 2 asks for 6 and gets 4, which then fits only at x = 4 or 5.
  const int hx =
      hxf > static_cast<float>(halfWidthX) ? static_cast<int>(halfWidthX) : static_cast<int>(hxf);
  const int hy =
      hyf > static_cast<float>(halfWidthY) ? static_cast<int>(halfWidthY) : static_cast<int>(hyf);
  if (!isFloatImage(img)) return true;
  const long long x0 = x, y0 = y;
  if (x0 - hx < 0 || y0 - hy < 0 || x0 + hx >= img->width || y0 + hy >= img->height) return true;

  // The kernel entry at (i, k) is expf(ex[|k|] + ey[|i|]): the exponent is summed in
  // float exactly as for a full table, without allocating (2 hy + 1)(2 hx + 1) floats.
  std::vector<float> ex(hx + 1), ey(hy + 1);
  // The squared offsets are divided by -2 * scale * scale, giving Gaussian exponents; at scale 1,
  // ex[1] is -0.5 and its weight about 0.607.
  const float denominatorX = -2.0f * sx * sx, denominatorY = -2.0f * sy * sy;
  for (int k = 0; k <= hx; ++k) ex[k] = static_cast<float>(k * k) / denominatorX;
  for (int i = 0; i <= hy; ++i) ey[i] = static_cast<float>(i * i) / denominatorY;
  float weighted = 0, weights = 0;
  for (int j = -hy; j <= hy; ++j) {
    const float* row = img->floatGray[y + j];
    for (int k = -hx; k <= hx; ++k) {
      const float weight = expf(ex[std::abs(k)] + ey[std::abs(j)]);
      weighted += weight * row[x + k];
      weights += weight;
    }
  }
  // Dividing by the weights actually summed makes up for the cut-off tails, so a constant area
  // keeps its value up to rounding.
  value = weighted / weights;
  return true;
}

// Overwrites the window around (x, y) with a picture of the lap table, zero drawn as 128; pixels
// outside the window are untouched.
void drawGauss(ImageContent* img, int x, int y, float sigma) {
  withGaussKernel(GaussKind::lap, sigma, [&](const GaussianKernels& k) {
    float** lap = k.table_exp_lap;
    const int size = k.size;
    float largest = 0, smallest = 1000;
    for (int r = 0; r <= 2 * size; ++r)
      for (int c = 0; c <= 2 * size; ++c) {
        largest = std::max(largest, lap[r][c]);
        smallest = std::min(smallest, lap[r][c]);
      }
    // Scales by the entry of largest magnitude so that it lands 127 away from 128. With extremes
    // -0.5 and 0.2 the gain is 254, drawing them as 1 and 178.8.
    const float gain =
        std::fabs(smallest) > largest ? 127.0f / std::fabs(smallest) : 127.0f / largest;
    // Leaves only the callback, before any pixel is written, so a window that does not fit is not
    // drawn in part.
    if (!isFloatImage(img) || !windowInside(x, y, img, size)) return;
    for (int dy = -size; dy <= size; ++dy)
      for (int dx = -size; dx <= size; ++dx)
        img->floatGray[y + dy][x + dx] = gain * lap[dy + size][dx + size] + 128.0f;
  });
}

}  // namespace regdesc
