// Deriche's recursive Gaussian filters: coefficients, the two line passes, and the
// image and point filters built from them.
#include <regdesc/filters/recursive_gaussian.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/gaussian_kernels.h>
#include <regdesc/support/simd_kernels.h>
#include <regdesc/support/simd_level.h>
#include <regdesc/support/x86_paths.h>

#if REGDESC_X86_PATHS
#include <immintrin.h>
#endif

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
// keeps several lines in vector registers at once, together with the four previous
// inputs and outputs of each. The pass along y reads strips of lines_in_flight adjacent
// columns; the pass along x transposes blocks of that many rows into a buffer.
constexpr int lines_in_flight = 64;

// The helpers below pass vectors by value but are always inlined into the functions
// compiled for the vector level, so no call ever crosses an ABI boundary with them.
#pragma GCC diagnostic ignored "-Wpsabi"

// Lanes lines side by side in one vector value (the compiler splits values wider than
// the processor's registers into independent registers, which keeps several recursions
// in flight); every lane is computed by the scalar formula's float operations in the
// same order, so vectors change no rounding.
template <int Lanes>
struct LaneVector {
  typedef float type __attribute__((vector_size(Lanes * sizeof(float))));
};
template <>
struct LaneVector<1> {
  using type = float;
};

template <class V>
[[gnu::always_inline]] inline V load(const float* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
[[gnu::always_inline]] inline void store(float* p, const V& v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// Both recursions along Groups x Lanes lines side by side, from line c: line j is
// x[0][j] .. x[n-1][j]. The causal part goes into y, then y = (y + anti-causal) norm.
// Each group of Lanes lines is one register and an independent chain; the previous
// inputs and outputs stay in registers. The rows of x and y must not overlap.
template <int Lanes, int Groups>
[[gnu::always_inline]] inline void filterLaneGroups(const Recursion& f, const float* const* x,
                                                    float* const* y, int n, int c) {
  using V = typename LaneVector<Lanes>::type;
  // y+[k] from x[k], x[k-1] .. x[k-3] and y+[k-1] .. y+[k-4], clamped at the start.
  V x1[Groups], x2[Groups], x3[Groups], y1[Groups], y2[Groups], y3[Groups], y4[Groups];
#pragma GCC unroll 4
  for (int g = 0; g < Groups; ++g) {
    x1[g] = x2[g] = x3[g] = load<V>(x[0] + c + g * Lanes);
    y1[g] = y2[g] = y3[g] = y4[g] = f.startCausal * x1[g];
    store(y[0] + c + g * Lanes, y1[g]);
  }
  for (int k = 1; k < n; ++k) {
    const float* in = x[k] + c;
    float* out = y[k] + c;
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g) {
      const V x0 = load<V>(in + g * Lanes);
      const V y0 = f.n0 * x0 + f.n1 * x1[g] + f.n2 * x2[g] + f.n3 * x3[g] - f.d1 * y1[g] -
                   f.d2 * y2[g] - f.d3 * y3[g] - f.d4 * y4[g];
      store(out + g * Lanes, y0);
      x3[g] = x2[g];
      x2[g] = x1[g];
      x1[g] = x0;
      y4[g] = y3[g];
      y3[g] = y2[g];
      y2[g] = y1[g];
      y1[g] = y0;
    }
  }
  // y-[k] from x[k+1] .. x[k+4] and y-[k+1] .. y-[k+4], clamped at the end.
  V u1[Groups], u2[Groups], u3[Groups], u4[Groups], z1[Groups], z2[Groups], z3[Groups], z4[Groups];
#pragma GCC unroll 4
  for (int g = 0; g < Groups; ++g) {
    u1[g] = u2[g] = u3[g] = u4[g] = load<V>(x[n - 1] + c + g * Lanes);
    z1[g] = z2[g] = z3[g] = z4[g] = f.startAnticausal * u1[g];
    float* out = y[n - 1] + c + g * Lanes;
    store(out, (load<V>(out) + z1[g]) * f.scale);
  }
  for (int k = n - 2; k >= 0; --k) {
    const float* in = x[k] + c;
    float* out = y[k] + c;
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g) {
      const V z0 = f.m1 * u1[g] + f.m2 * u2[g] + f.m3 * u3[g] + f.m4 * u4[g] - f.e1 * z1[g] -
                   f.e2 * z2[g] - f.e3 * z3[g] - f.e4 * z4[g];
      store(out + g * Lanes, (load<V>(out + g * Lanes) + z0) * f.scale);
      u4[g] = u3[g];
      u3[g] = u2[g];
      u2[g] = u1[g];
      u1[g] = load<V>(in + g * Lanes);
      z4[g] = z3[g];
      z3[g] = z2[g];
      z2[g] = z1[g];
      z1[g] = z0;
    }
  }
}

// Both recursions along `count` lines side by side: Groups registers of Lanes lines at
// a time, then narrower registers, then one by one. Lines are independent, so running
// them side by side changes no rounding.
template <int Lanes, int Groups>
[[gnu::always_inline]] inline void filterLinesWith(const Recursion& f, const float* const* x,
                                                   float* const* y, int n, int count) {
  if (n <= 0) return;
  int c = 0;
  for (; c + Groups * Lanes <= count; c += Groups * Lanes)
    filterLaneGroups<Lanes, Groups>(f, x, y, n, c);
  if constexpr (Lanes >= 8) {
    for (; c + Lanes <= count; c += Lanes) filterLaneGroups<Lanes, 1>(f, x, y, n, c);
    for (; c + Lanes / 2 <= count; c += Lanes / 2) filterLaneGroups<Lanes / 2, 1>(f, x, y, n, c);
  }
  if constexpr (Lanes >= 4) {
    for (; c + 4 <= count; c += 4) filterLaneGroups<4, 1>(f, x, y, n, c);
  }
  for (; c < count; ++c) filterLaneGroups<1, 1>(f, x, y, n, c);
}

#if REGDESC_X86_PATHS
__attribute__((target("avx512f"))) void filterLines16(const Recursion& f, const float* const* x,
                                                      float* const* y, int n, int count) {
  filterLinesWith<16, 2>(f, x, y, n, count);
}

__attribute__((target("avx2"))) void filterLines8(const Recursion& f, const float* const* x,
                                                  float* const* y, int n, int count) {
  filterLinesWith<8, 2>(f, x, y, n, count);
}
#endif

void filterLines4(const Recursion& f, const float* const* x, float* const* y, int n, int count) {
  filterLinesWith<4, 2>(f, x, y, n, count);
}

void filterLinesPlain(const Recursion& f, const float* const* x, float* const* y, int n,
                      int count) {
  filterLinesWith<1, 1>(f, x, y, n, count);
}

using LineFilter = void (*)(const Recursion&, const float* const*, float* const*, int, int);

LineFilter lineFilter() {
#if REGDESC_X86_PATHS
  static const LevelKernels<LineFilter> filters(filterLinesPlain, filterLines4, filterLines8, filterLines16);
#else
  // Without the x86 paths the wider levels run the level below them.
  static const LevelKernels<LineFilter> filters(filterLinesPlain, filterLines4, nullptr, nullptr);
#endif
  return filters.at(simdLevel());
}

// Working memory of the passes, kept per thread so that filtering many small images
// allocates nothing after the first.
struct PassBuffers {
  std::vector<float> samples;
  std::vector<const float*> x;
  std::vector<float*> y;

  void reserve(std::size_t sampleCount, std::size_t lineCount) {
    if (samples.size() < sampleCount) samples.resize(sampleCount);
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

// Transposes rows x columns samples (row k at from + k columns) into to: column c at
// to + c stride. Plain copies, so any order gives the same samples.
void transposePlain(const float* from, int rows, int columns, float* to, std::size_t stride) {
  constexpr int tile = 16;
  for (int k0 = 0; k0 < rows; k0 += tile) {
    const int k1 = std::min(k0 + tile, rows);
    for (int c = 0; c < columns; ++c) {
      float* column = to + static_cast<std::size_t>(c) * stride;
      for (int k = k0; k < k1; ++k) column[k] = from[static_cast<std::size_t>(k) * columns + c];
    }
  }
}

#if REGDESC_X86_PATHS
// The same in 8 x 8 tiles held in AVX registers; the ragged edges go the plain way.
__attribute__((target("avx2"))) void transposeTiles(const float* from, int rows, int columns,
                                                    float* to, std::size_t stride) {
  const int fullRows = rows - rows % 8, fullColumns = columns - columns % 8;
  for (int k0 = 0; k0 < fullRows; k0 += 8) {
    for (int c0 = 0; c0 < fullColumns; c0 += 8) {
      __m256 r[8], t[8];
      for (int i = 0; i < 8; ++i)
        r[i] = _mm256_loadu_ps(from + static_cast<std::size_t>(k0 + i) * columns + c0);
      for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
      }
      for (int i = 0; i < 8; i += 4) {
        r[i] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        r[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        r[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        r[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
      }
      for (int i = 0; i < 4; ++i) {
        t[i] = _mm256_permute2f128_ps(r[i], r[i + 4], 0x20);
        t[i + 4] = _mm256_permute2f128_ps(r[i], r[i + 4], 0x31);
      }
      for (int i = 0; i < 8; ++i)
        _mm256_storeu_ps(to + static_cast<std::size_t>(c0 + i) * stride + k0, t[i]);
    }
  }
  for (int c = fullColumns; c < columns; ++c) {
    float* column = to + static_cast<std::size_t>(c) * stride;
    for (int k = 0; k < fullRows; ++k) column[k] = from[static_cast<std::size_t>(k) * columns + c];
  }
  if (fullRows < rows)
    for (int c = 0; c < columns; ++c) {
      float* column = to + static_cast<std::size_t>(c) * stride;
      for (int k = fullRows; k < rows; ++k) column[k] = from[static_cast<std::size_t>(k) * columns + c];
    }
}
#endif

using Transposer = void (*)(const float*, int, int, float*, std::size_t);

void transposeInto(const float* from, int rows, int columns, float* to, std::size_t stride) {
#if REGDESC_X86_PATHS
  static const LevelKernels<Transposer> transposers(transposePlain, transposePlain, transposeTiles, transposeTiles);
#else
  static const LevelKernels<Transposer> transposers(transposePlain, transposePlain, nullptr, nullptr);
#endif
  transposers.at(simdLevel())(from, rows, columns, to, stride);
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
              static_cast<std::size_t>(height));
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
      filter(f, b.x.data(), b.y.data(), height, count);
    }
    return;
  }
  // Rows r0 .. r0 + count - 1 are transposed into x, filtered into y and transposed
  // back into dst, which may be src: those rows have been copied already.
  const int block = std::min(lines_in_flight, height);
  b.reserve(2 * static_cast<std::size_t>(width) * block, static_cast<std::size_t>(width));
  for (int r0 = 0; r0 < height; r0 += block) {
    const int count = std::min(block, height - r0);
    float* xs = b.samples.data();
    float* ys = xs + static_cast<std::size_t>(width) * count;
    for (int k = 0; k < width; ++k) {
      b.x[k] = xs + static_cast<std::size_t>(k) * count;
      b.y[k] = ys + static_cast<std::size_t>(k) * count;
    }
    // Image planes are one block, row after row.
    transposeInto(src->floatGray[r0], count, width, xs, static_cast<std::size_t>(count));
    filter(f, b.x.data(), b.y.data(), width, count);
    transposeInto(ys, width, count, dst->floatGray[r0], static_cast<std::size_t>(width));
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

void smoothTransposed(const float* in, int width, int height, float sigma, float* work,
                      float* out) {
  if (width <= 0 || height <= 0) return;
  float coef[coefficient_count];
  set_smooth_coefficients(sigma, coef);
  const Recursion f(coef);
  const LineFilter filter = lineFilter();
  PassBuffers& b = passBuffers();
  const int strip = std::min(lines_in_flight, width);
  const int block = std::min(lines_in_flight, height);
  b.reserve(static_cast<std::size_t>(height) * strip,
            static_cast<std::size_t>(std::max(width, height)));
  const std::size_t column = static_cast<std::size_t>(height);
  // Along y, strips of columns into the strip buffer, each transposed into work.
  for (int c0 = 0; c0 < width; c0 += strip) {
    const int count = std::min(strip, width - c0);
    for (int k = 0; k < height; ++k) {
      b.x[k] = in + static_cast<std::size_t>(k) * width + c0;
      b.y[k] = b.samples.data() + static_cast<std::size_t>(k) * count;
    }
    filter(f, b.x.data(), b.y.data(), height, count);
    transposeInto(b.samples.data(), height, count, work + c0 * column, column);
  }
  // Along x: in work the rows of the image lie side by side.
  for (int r0 = 0; r0 < height; r0 += block) {
    const int count = std::min(block, height - r0);
    for (int c = 0; c < width; ++c) {
      b.x[c] = work + c * column + r0;
      b.y[c] = out + c * column + r0;
    }
    filter(f, b.x.data(), b.y.data(), width, count);
  }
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
