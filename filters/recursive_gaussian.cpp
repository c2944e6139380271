// Deriche's recursive Gaussian filters: coefficients, the two line passes, and the
// image and point filters built from them.
#include <regdesc/filters/recursive_gaussian.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/gaussian_kernels.h>
#include <regdesc/support/simd_level.h>

namespace regdesc::deriche {

namespace {

// Slightly below sqrt(2 pi): part of the published normalisation.
constexpr double deriche_k = 2.506391828904651;

// The published fourth-order fits, in the order a0, a1, b0, b1, c0, c1, w0, w1.
struct Fit {
  float a0, a1, b0, b1, c0, c1, w0, w1;
};
constexpr Fit smoothing_fit{1.68f, 3.735f, 1.783f, 1.723f, -0.6803f, -0.2598f, 0.6318f, 1.997f};
constexpr Fit derivative_fit{-0.6472f, -4.531f, 1.527f, 1.516f, 0.6494f, 0.9557f, 0.6719f, 2.072f};
constexpr Fit second_derivative_fit{-1.331f, 3.661f,  1.24f,  1.314f,
                                    0.3225f, -1.738f, 0.748f, 2.166f};

// exp of a float argument, taken in double.
double E(float u) { return std::exp(static_cast<double>(u)); }

bool validScale(float sigma) { return std::isfinite(sigma) && sigma > 0; }

bool finiteRecord(const float* coef) {
  return std::all_of(coef, coef + coefficient_count, [](float v) { return std::isfinite(v); });
}

// A record that copies (identity) or zeroes its lines.
void setFallback(bool identity, float* coef) {
  std::fill_n(coef, coefficient_count, 0.0f);
  if (identity) {
    coef[np0] = 1;
    coef[norm] = 1;
  }
}

enum class Symmetry { symmetric, antisymmetric };

void setCoefficients(float sigma, const Fit& fit, Symmetry symmetry, double normalisation,
                     bool identityFallback, float* coef) {
  if (!validScale(sigma)) {
    setFallback(identityFallback, coef);
    return;
  }
  set_nii_and_dii(sigma, fit.a0, fit.a1, fit.b0, fit.b1, fit.c0, fit.c1, fit.w0, fit.w1, coef);
  for (int i = 0; i < 4; ++i) coef[dm1 + i] = coef[dp1 + i];
  coef[norm] = static_cast<float>(normalisation);
  const float sign = symmetry == Symmetry::symmetric ? 1.0f : -1.0f;
  const float n0 = coef[np0];
  // nm_i = np_i - dp_i np0 (i = 1 .. 3), nm4 = -dp4 np0; negated for an antisymmetric kernel.
  for (int i = 0; i < 3; ++i) coef[nm1 + i] = sign * (coef[np0 + 1 + i] - coef[dp1 + i] * n0);
  coef[nm1 + 3] = sign * -(coef[dp1 + 3] * n0);
  if (!finiteRecord(coef)) setFallback(identityFallback, coef);
}

// The recursion coefficients, unpacked once per pass.
struct Recursion {
  float n0, n1, n2, n3;   // causal numerators
  float m1, m2, m3, m4;   // anti-causal numerators
  float d1, d2, d3, d4;   // causal denominators
  float e1, e2, e3, e4;   // anti-causal denominators
  float startCausal;      // y+[0] / x[0] in the steady state
  float startAnticausal;  // y-[N-1] / x[N-1] in the steady state
  float scale;            // norm

  explicit Recursion(const float* c)
      : n0(c[0]),
        n1(c[1]),
        n2(c[2]),
        n3(c[3]),
        m1(c[4]),
        m2(c[5]),
        m3(c[6]),
        m4(c[7]),
        d1(c[8]),
        d2(c[9]),
        d3(c[10]),
        d4(c[11]),
        e1(c[12]),
        e2(c[13]),
        e3(c[14]),
        e4(c[15]),
        scale(c[16]) {
    const float sd = d1 + d2 + d3 + d4;
    startCausal = (n0 + n1 + n2 + n3) / (sd + 1);
    const float sn = m1 + m2 + m3 + m4;
    const float sdm = e1 + e2 + e3 + e4;
    startAnticausal = sn / (1 + sdm);
  }

  // y+[k] from x[k], x[k-1] .. x[k-3] and y+[k-1] .. y+[k-4].
  float causal(float x0, float x1, float x2, float x3, float y1, float y2, float y3,
               float y4) const {
    return n0 * x0 + n1 * x1 + n2 * x2 + n3 * x3 - d1 * y1 - d2 * y2 - d3 * y3 - d4 * y4;
  }
  // y-[k] from x[k+1] .. x[k+4] and y-[k+1] .. y-[k+4].
  float anticausal(float x1, float x2, float x3, float x4, float y1, float y2, float y3,
                   float y4) const {
    return m1 * x1 + m2 * x2 + m3 * x3 + m4 * x4 - e1 * y1 - e2 * y2 - e3 * y3 - e4 * y4;
  }
};

// Lines are filtered side by side: each line's recursion is a serial chain, so a pass
// keeps lines_in_flight lines in vector registers at once. The pass along y reads strips
// of that many adjacent columns; the pass along x transposes blocks of that many rows
// into a buffer.
constexpr int lines_in_flight = 64;
// Anti-causal values kept: the current one and the four after it.
constexpr int ring_size = 5;

// Clamped line indices: before the start, the first sample; past the end, the last.
int before(int k, int back) { return std::max(k - back, 0); }
int after(int k, int ahead, int n) { return std::min(k + ahead, n - 1); }

// Lanes lines side by side in one vector; every lane is computed by the scalar
// formula's float operations in the same order, so vectors change no rounding.
// The helpers below pass vectors by value but are always inlined into the functions
// compiled for the vector level, so no call ever crosses an ABI boundary with them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
template <int Lanes>
struct LaneVector {
  typedef float type __attribute__((vector_size(Lanes * sizeof(float))));
};

template <class V>
[[gnu::always_inline]] inline V load(const float* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
[[gnu::always_inline]] inline void store(float* p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// One causal step for `count` lines side by side: out = y+[k] from the rows of x[k],
// x[k-1] .. x[k-3] and y+[k-1] .. y+[k-4].
template <int Lanes>
[[gnu::always_inline]] inline void causalStep(const Recursion& f, int count, const float* x0,
                                              const float* x1, const float* x2, const float* x3,
                                              const float* y1, const float* y2, const float* y3,
                                              const float* y4, float* out) {
  using V = typename LaneVector<Lanes>::type;
  int c = 0;
  for (; c + Lanes <= count; c += Lanes) {
    const V r = f.n0 * load<V>(x0 + c) + f.n1 * load<V>(x1 + c) + f.n2 * load<V>(x2 + c) +
                f.n3 * load<V>(x3 + c) - f.d1 * load<V>(y1 + c) - f.d2 * load<V>(y2 + c) -
                f.d3 * load<V>(y3 + c) - f.d4 * load<V>(y4 + c);
    store(out + c, r);
  }
  for (; c < count; ++c) out[c] = f.causal(x0[c], x1[c], x2[c], x3[c], y1[c], y2[c], y3[c], y4[c]);
}

// One anti-causal step: current = y-[k] from x[k+1] .. x[k+4] and y-[k+1] .. y-[k+4];
// then out = (out + current) norm, out holding y+[k].
template <int Lanes>
[[gnu::always_inline]] inline void anticausalStep(const Recursion& f, int count, const float* x1,
                                                  const float* x2, const float* x3,
                                                  const float* x4, const float* z1,
                                                  const float* z2, const float* z3,
                                                  const float* z4, float* current, float* out) {
  using V = typename LaneVector<Lanes>::type;
  int c = 0;
  for (; c + Lanes <= count; c += Lanes) {
    const V a = f.m1 * load<V>(x1 + c) + f.m2 * load<V>(x2 + c) + f.m3 * load<V>(x3 + c) +
                f.m4 * load<V>(x4 + c) - f.e1 * load<V>(z1 + c) - f.e2 * load<V>(z2 + c) -
                f.e3 * load<V>(z3 + c) - f.e4 * load<V>(z4 + c);
    store(current + c, a);
    store(out + c, (load<V>(out + c) + a) * f.scale);
  }
  for (; c < count; ++c) {
    current[c] = f.anticausal(x1[c], x2[c], x3[c], x4[c], z1[c], z2[c], z3[c], z4[c]);
    out[c] = (out[c] + current[c]) * f.scale;
  }
}

// Both recursions along `count` lines side by side: line j is x[0][j] .. x[n-1][j]. The
// causal part goes into y; the anti-causal part is kept in ring (ring_size rows of
// count) and added as it goes: y = (y + anti-causal) norm. The rows of x, y and ring
// must not overlap. Lines are independent, so running them side by side changes no
// rounding.
template <int Lanes>
[[gnu::always_inline]] inline void filterLinesWith(const Recursion& f, const float* const* x,
                                                   float* const* y, float* ring, int n,
                                                   int count) {
  if (n <= 0) return;
  for (int c = 0; c < count; ++c) y[0][c] = f.startCausal * x[0][c];
  for (int k = 1; k < n; ++k) {
    causalStep<Lanes>(f, count, x[k], x[before(k, 1)], x[before(k, 2)], x[before(k, 3)],
                      y[before(k, 1)], y[before(k, 2)], y[before(k, 3)], y[before(k, 4)], y[k]);
  }
  auto z = [&](int k) { return ring + static_cast<std::size_t>(k % ring_size) * count; };
  {
    float* last = z(n - 1);
    float* out = y[n - 1];
    for (int c = 0; c < count; ++c) {
      last[c] = f.startAnticausal * x[n - 1][c];
      out[c] = (out[c] + last[c]) * f.scale;
    }
  }
  for (int k = n - 2; k >= 0; --k) {
    anticausalStep<Lanes>(f, count, x[after(k, 1, n)], x[after(k, 2, n)], x[after(k, 3, n)],
                          x[after(k, 4, n)], z(after(k, 1, n)), z(after(k, 2, n)),
                          z(after(k, 3, n)), z(after(k, 4, n)), z(k), y[k]);
  }
}

__attribute__((target("avx512f"))) void filterLines16(const Recursion& f, const float* const* x,
                                                      float* const* y, float* ring, int n,
                                                      int count) {
  filterLinesWith<16>(f, x, y, ring, n, count);
}

__attribute__((target("avx2"))) void filterLines8(const Recursion& f, const float* const* x,
                                                  float* const* y, float* ring, int n, int count) {
  filterLinesWith<8>(f, x, y, ring, n, count);
}

void filterLines4(const Recursion& f, const float* const* x, float* const* y, float* ring, int n,
                  int count) {
  filterLinesWith<4>(f, x, y, ring, n, count);
}

void filterLinesPlain(const Recursion& f, const float* const* x, float* const* y, float* ring,
                      int n, int count) {
  filterLinesWith<1>(f, x, y, ring, n, count);
}

using LineFilter = void (*)(const Recursion&, const float* const*, float* const*, float*, int, int);

LineFilter lineFilter() {
  switch (simdLevel()) {
    case SimdLevel::avx512: return filterLines16;
    case SimdLevel::avx2: return filterLines8;
    case SimdLevel::sse2: return filterLines4;
    case SimdLevel::plain: break;
  }
  return filterLinesPlain;
}

// Working memory of the passes, kept per thread so that filtering many small images
// allocates nothing after the first.
struct PassBuffers {
  std::vector<float> samples;
  std::vector<float> ring;
  std::vector<const float*> x;
  std::vector<float*> y;

  void reserve(std::size_t sampleCount, std::size_t ringCount, std::size_t lineCount) {
    if (samples.size() < sampleCount) samples.resize(sampleCount);
    if (ring.size() < ringCount) ring.resize(ringCount);
    if (x.size() < lineCount) {
      x.resize(lineCount);
      y.resize(lineCount);
    }
  }
};

PassBuffers& passBuffers() {
  thread_local PassBuffers buffers;
  return buffers;
}

enum class Lines { columns, rows };

void runPass(Lines lines, const char* name, ImageContent* src, ImageContent* dst, float* coef) {
  if (!checkFilterImages(src, dst, name) || coef == nullptr) return;
  const Recursion f(coef);
  const int height = static_cast<int>(src->height), width = static_cast<int>(src->width);
  if (height == 0 || width == 0) return;
  const LineFilter filter = lineFilter();
  PassBuffers& b = passBuffers();
  if (lines == Lines::columns) {
    // Strips of adjacent columns, filtered down the rows. In place, a strip is copied
    // first: both recursions read every sample of a column.
    const bool inPlace = src == dst;
    const int strip = std::min(lines_in_flight, width);
    b.reserve(inPlace ? static_cast<std::size_t>(height) * strip : 0,
              static_cast<std::size_t>(ring_size) * strip, static_cast<std::size_t>(height));
    for (int c0 = 0; c0 < width; c0 += strip) {
      const int count = std::min(strip, width - c0);
      for (int k = 0; k < height; ++k) {
        const float* line = src->floatGray[k] + c0;
        if (inPlace) {
          float* copy = b.samples.data() + static_cast<std::size_t>(k) * count;
          std::copy_n(line, count, copy);
          line = copy;
        }
        b.x[k] = line;
        b.y[k] = dst->floatGray[k] + c0;
      }
      filter(f, b.x.data(), b.y.data(), b.ring.data(), height, count);
    }
    return;
  }
  // Rows r0 .. r0 + count - 1 are transposed into x, filtered into y and transposed
  // back into dst, which may be src: those rows have been copied already.
  const int block = std::min(lines_in_flight, height);
  b.reserve(2 * static_cast<std::size_t>(width) * block, static_cast<std::size_t>(ring_size) * block,
            static_cast<std::size_t>(width));
  for (int r0 = 0; r0 < height; r0 += block) {
    const int count = std::min(block, height - r0);
    float* xs = b.samples.data();
    float* ys = xs + static_cast<std::size_t>(width) * count;
    for (int k = 0; k < width; ++k) {
      b.x[k] = xs + static_cast<std::size_t>(k) * count;
      b.y[k] = ys + static_cast<std::size_t>(k) * count;
    }
    for (int j = 0; j < count; ++j) {
      const float* line = src->floatGray[r0 + j];
      for (int k = 0; k < width; ++k) xs[static_cast<std::size_t>(k) * count + j] = line[k];
    }
    filter(f, b.x.data(), b.y.data(), b.ring.data(), width, count);
    for (int j = 0; j < count; ++j) {
      float* line = dst->floatGray[r0 + j];
      for (int k = 0; k < width; ++k) line[k] = ys[static_cast<std::size_t>(k) * count + j];
    }
  }
}

// Checks the images and the scales of an image filter; an invalid scale is reported
// once, and the filter goes on with its fallback passes.
bool checkFilter(ImageContent* in, ImageContent* out, const char* name, float sigmaA,
                 float sigmaB) {
  if (!checkFilterImages(in, out, name)) return false;
  if (!validScale(sigmaA) || !validScale(sigmaB))
    std::cout << name << ": invalid scale " << (validScale(sigmaA) ? sigmaB : sigmaA) << std::endl;
  return true;
}

}  // namespace

void set_nii_and_dii(float sigma, float a0, float a1, float b0, float b1, float c0, float c1,
                     float w0, float w1, float* coef) {
  const double cos0 = std::cos(static_cast<double>(w0 / sigma));
  const double sin0 = std::sin(static_cast<double>(w0 / sigma));
  const double cos1 = std::cos(static_cast<double>(w1 / sigma));
  const double sin1 = std::sin(static_cast<double>(w1 / sigma));
  const float q0 = b0 / sigma, q1 = b1 / sigma;  // the quotients, in float
  coef[np0] = a0 + c0;
  coef[np0 + 1] = static_cast<float>(E(-q1) * (c1 * sin1 - (c0 + 2 * a0) * cos1) +
                                     E(-q0) * (a1 * sin0 - (2 * c0 + a0) * cos0));
  coef[np0 + 2] = static_cast<float>(
      2 * E(-q0 - q1) * ((a0 + c0) * cos1 * cos0 - a1 * cos1 * sin0 - c1 * cos0 * sin1) +
      c0 * E(-2 * b0 / sigma) + a0 * E(-2 * b1 / sigma));
  coef[np0 + 3] = static_cast<float>(E(-q1 - 2 * b0 / sigma) * (c1 * sin1 - c0 * cos1) +
                                     E(-q0 - 2 * b1 / sigma) * (a1 * sin0 - a0 * cos0));
  coef[dp1] = static_cast<float>(-2 * E(-q0) * cos0 - 2 * E(-q1) * cos1);
  coef[dp1 + 1] =
      static_cast<float>(4 * cos1 * cos0 * E(-q0 - q1) + E(-2 * b1 / sigma) + E(-2 * b0 / sigma));
  coef[dp1 + 2] =
      static_cast<float>(-2 * cos1 * E(-q1 - 2 * b0 / sigma) - 2 * cos0 * E(-q0 - 2 * b1 / sigma));
  coef[dp1 + 3] = expf(-2 * b0 / sigma - 2 * b1 / sigma);
}

void set_smooth_coefficients(float sigma, float* coef) {
  setCoefficients(sigma, smoothing_fit, Symmetry::symmetric, 1.0 / (deriche_k * sigma), true, coef);
}

void set_derive_coefficients(float sigma, float* coef) {
  setCoefficients(sigma, derivative_fit, Symmetry::antisymmetric,
                  -1.0 / (deriche_k * sigma * sigma), false, coef);
}

void set_second_derive_coefficients(float sigma, float* coef) {
  setCoefficients(sigma, second_derivative_fit, Symmetry::symmetric,
                  1.0 / (deriche_k * sigma * sigma * sigma), false, coef);
}

void horizontal(ImageContent* src, ImageContent* dst, float* coef) {
  runPass(Lines::columns, "horizontal", src, dst, coef);
}

void vertical(ImageContent* src, ImageContent* dst, float* coef) {
  runPass(Lines::rows, "vertical", src, dst, coef);
}

void smooth(ImageContent* in, ImageContent* out, float sigma) {
  if (!checkFilter(in, out, "smooth", sigma, sigma)) return;
  float coef[coefficient_count];
  set_smooth_coefficients(sigma, coef);
  horizontal(in, out, coef);
  vertical(out, out, coef);
}

void smooth(ImageContent* in, ImageContent* out, float sigmaX, float sigmaY) {
  if (!checkFilter(in, out, "smooth", sigmaX, sigmaY)) return;
  float coef[coefficient_count];
  set_smooth_coefficients(sigmaY, coef);
  horizontal(in, out, coef);
  set_smooth_coefficients(sigmaX, coef);
  vertical(out, out, coef);
}

void dX(ImageContent* in, ImageContent* out, float sigma) {
  if (!checkFilter(in, out, "dX", sigma, sigma)) return;
  float coef[coefficient_count];
  set_smooth_coefficients(sigma, coef);
  horizontal(in, out, coef);
  set_derive_coefficients(sigma, coef);
  vertical(out, out, coef);
}

void dY(ImageContent* in, ImageContent* out, float sigma) {
  if (!checkFilter(in, out, "dY", sigma, sigma)) return;
  float coef[coefficient_count];
  ImageContent t(in->height, in->width, "float");
  set_smooth_coefficients(sigma, coef);
  vertical(in, &t, coef);
  set_derive_coefficients(sigma, coef);
  horizontal(&t, out, coef);
}

void dXX(ImageContent* in, ImageContent* out, float sigma) {
  if (!checkFilter(in, out, "dXX", sigma, sigma)) return;
  float coef[coefficient_count];
  set_smooth_coefficients(sigma, coef);
  horizontal(in, out, coef);
  set_second_derive_coefficients(sigma, coef);
  vertical(out, out, coef);
}

void dYY(ImageContent* in, ImageContent* out, float sigma) {
  if (!checkFilter(in, out, "dYY", sigma, sigma)) return;
  float coef[coefficient_count];
  ImageContent t(in->height, in->width, "float");
  set_smooth_coefficients(sigma, coef);
  vertical(in, &t, coef);
  set_second_derive_coefficients(sigma, coef);
  horizontal(&t, out, coef);
}

void dXY(ImageContent* in, ImageContent* out, float sigma) {
  if (!checkFilter(in, out, "dXY", sigma, sigma)) return;
  float coef[coefficient_count];
  ImageContent t(in->height, in->width, "float");
  set_derive_coefficients(sigma, coef);
  vertical(in, &t, coef);
  horizontal(&t, out, coef);
}

void dXX_YY(ImageContent* in, ImageContent* out, float sigma) {
  if (!checkFilter(in, out, "dXX_YY", sigma, sigma)) return;
  float second[coefficient_count], smoothing[coefficient_count];
  set_second_derive_coefficients(sigma, second);
  set_smooth_coefficients(sigma, smoothing);
  ImageContent a(in->height, in->width, "float"), b(in->height, in->width, "float");
  vertical(in, &a, second);
  horizontal(in, &b, second);
  horizontal(&a, out, smoothing);
  vertical(&b, &a, smoothing);
  float* sum = out->floatGray[0];
  const float* yy = a.floatGray[0];
  for (unsigned i = 0; i < out->size; ++i) sum[i] += yy[i];
}

void dX(ImageContent* in, ImageContent* out, float sigmaX, float sigmaY) {
  if (!checkFilter(in, out, "dX", sigmaX, sigmaY)) return;
  float coef[coefficient_count];
  ImageContent t(in->height, in->width, "float");
  set_derive_coefficients(sigmaX, coef);
  vertical(in, &t, coef);
  set_smooth_coefficients(sigmaY, coef);
  horizontal(&t, out, coef);
}

void dY(ImageContent* in, ImageContent* out, float sigmaX, float sigmaY) {
  if (!checkFilter(in, out, "dY", sigmaX, sigmaY)) return;
  float coef[coefficient_count];
  ImageContent t(in->height, in->width, "float");
  set_smooth_coefficients(sigmaX, coef);
  vertical(in, &t, coef);
  set_derive_coefficients(sigmaY, coef);
  horizontal(&t, out, coef);
}

namespace {

using ImageFilter = void (*)(ImageContent*, ImageContent*, float);

// The image filter on the window of half-width `size` around (x, y), edge-replicated.
float pointFilter(ImageFilter filter, int x, int y, ImageContent* img, float sigma) {
  if (!isFloatImage(img) || img->width == 0 || img->height == 0) return 0;
  const int size = gaussianKernels().size;
  const unsigned side = 2 * static_cast<unsigned>(size) + 1;
  ImageContent window(side, side, "float");
  ImageContent result(side, side, "float");
  const long long lastColumn = img->width - 1, lastRow = img->height - 1;
  for (int dy = -size; dy <= size; ++dy) {
    const long long r = std::clamp(static_cast<long long>(y) + dy, 0LL, lastRow);
    for (int dx = -size; dx <= size; ++dx) {
      const long long c = std::clamp(static_cast<long long>(x) + dx, 0LL, lastColumn);
      window.floatGray[dy + size][dx + size] = img->floatGray[r][c];
    }
  }
  filter(&window, &result, sigma);
  return result.floatGray[size][size];
}

}  // namespace

float smooth(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(static_cast<ImageFilter>(smooth), x, y, img, sigma);
}
float dX(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(static_cast<ImageFilter>(dX), x, y, img, sigma);
}
float dY(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(static_cast<ImageFilter>(dY), x, y, img, sigma);
}
float dXX(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(dXX, x, y, img, sigma);
}
float dYY(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(dYY, x, y, img, sigma);
}
float dXY(int x, int y, ImageContent* img, float sigma) {
  return pointFilter(dXY, x, y, img, sigma);
}

}  // namespace regdesc::deriche
