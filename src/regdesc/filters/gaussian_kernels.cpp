// The process-wide cache of sampled Gaussian and Gaussian-derivative tables.
#include <regdesc/filters/gaussian_kernels.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <utility>
#include <vector>

namespace regdesc {

namespace {

// The profile g reaches 5 sigma before folding; the tables keep 3 sigma.
constexpr float profile_reach = 5.0f;
constexpr float table_reach = 3.0f;

constexpr int derived_kinds = 9;  // every kind but base

// One square table of (2 * size + 1)^2 floats in one block, with row pointers.
struct KernelTable {
  // Valid scales are greater than 0, so a table still at 0 matches no requested sigma and its
  // first request builds it.
  float scale = 0;  // 0: never built
  int size = 0;
  std::vector<float> block;
  // These point into block, so the two must travel together. Moving a table keeps them valid
  // because a moved std::vector hands over its buffer; a copy would leave them pointing into the
  // source's block.
  std::vector<float*> rows;

  void allocate(int halfWidth) {
    size = halfWidth;
    const int side = 2 * halfWidth + 1;
    block.assign(static_cast<std::size_t>(side) * side, 0.0f);
    rows.resize(side);
    for (int r = 0; r < side; ++r) rows[r] = block.data() + static_cast<std::size_t>(r) * side;
  }
  // Null until allocate has run. The address of the pointer array also identifies the table:
  // gaussTableSize compares it with the T it is given.
  float** data() { return rows.empty() ? nullptr : rows.data(); }
};

// The mutex guards the other members. total is replaced together with base and sum_x together with
// the x table, so sum_x belongs to the scale of the x table even after base has moved to another
// one.
struct KernelState {
  std::mutex mutex;
  KernelTable base;
  float total = 0;
  KernelTable derived[derived_kinds];  // indexed by kind - 1
  float sum_x = 0;
};

KernelState& state() {
  static KernelState instance;
  return instance;
}

// kind must not be base: its value 0 would give index -1.
KernelTable& derivedTable(KernelState& s, GaussKind kind) {
  return s.derived[static_cast<int>(kind) - 1];
}

// In the default rounding mode rintf takes ties to the even number: sigma 0.5 gives 1.5 and
// half-width 2, sigma 1.5 gives 4.5 and half-width 4.
int halfWidth(float sigma) { return static_cast<int>(rintf(table_reach * sigma)); }

// Base table and total for sigma. The new table is complete before it replaces the old.
void buildBase(KernelState& s, float sigma) {
  if (sigma == s.base.scale) return;
  const int size = halfWidth(sigma);
  const int n = static_cast<int>(rintf(profile_reach * sigma));
  const float denominator = -2.0f * sigma * sigma;
  // At sigma 1, n is 5 and size is 3: the loop below adds g[4] to g[2] and g[5] to g[1], while
  // g[3], the mirror itself, keeps its own value.
  std::vector<float> g(static_cast<std::size_t>(std::max(n, size)) + 1, 0.0f);
  for (int i = 0; i <= n; ++i) g[i] = expf(static_cast<float>(i * i) / denominator);
  // Fold the samples beyond size, mirrored about size, onto those below it. With
  // size 0 there is nothing below, and the tail is dropped.
  for (int i = 0; i <= n - size - 1 && size - 1 - i >= 0; ++i) g[size - 1 - i] += g[size + 1 + i];

  KernelTable table;
  table.allocate(size);
  table.scale = sigma;
  for (int r = 0; r <= 2 * size; ++r)
    for (int c = 0; c <= 2 * size; ++c)
      table.rows[r][c] = g[std::abs(r - size)] * g[std::abs(c - size)];
  // Summed after folding, so the divisor includes the folded tail and a constant image keeps its
  // value when a window sum is divided by it.
  float total = 0;
  for (int r = 0; r <= 2 * size; ++r)
    for (int c = 0; c <= 2 * size; ++c) total += table.rows[r][c];

  s.base = std::move(table);
  s.total = total;
}

// Factor of the partial derivative of kind at offset (dy, dx), s = sigma^2.
float derivativeFactor(GaussKind kind, float dx, float dy, float s) {
  const float dx2 = dx * dx, dy2 = dy * dy;
  switch (kind) {
    case GaussKind::x:
      return -dx / s;
    case GaussKind::xx:
      return dx2 / (s * s) - 1.0f / s;
    case GaussKind::xy:
      return dx * dy / (s * s);
    case GaussKind::xxx:
      return dx * (3.0f - dx2 / s) / (s * s);
    case GaussKind::xxy:
      return dy * (1.0f - dx2 / s) / (s * s);
    case GaussKind::xxxx:
      // With q = dx^2 / s this is (3 - 6q + q^2) / s^2 in nested form. For dx = 2 and s = 1, q is
      // 4 and the result is 3 - 4 * 2 = -5.
      return (3.0f - (dx2 / s) * (6.0f - dx2 / s)) / (s * s);
    case GaussKind::xxxy:
      return dx * dy * (dx2 / s - 3.0f) / (s * s * s);
    case GaussKind::xxyy:
      // The expanded product (1/s - dx^2/s^2)(1/s - dy^2/s^2). Its last divisor, s^4, is the power
      // that validGaussScale requires to be above 0.
      return 1.0f / (s * s) - dx2 / (s * s * s) - dy2 / (s * s * s) + dx2 * dy2 / (s * s * s * s);
    default:
      return 1.0f;
  }
}

// Table of a derivative kind for sigma, on top of a base table for sigma.
void buildDerived(KernelState& s, GaussKind kind, float sigma) {
  if (kind == GaussKind::base) {
    buildBase(s, sigma);
    return;
  }
  // The Laplacian is summed from the xx table, so that one must be at sigma first. The nested call
  // also brings the base table to sigma, and it leaves xx cached at this scale.
  if (kind == GaussKind::lap)
    buildDerived(s, GaussKind::xx, sigma);
  else
    buildBase(s, sigma);
  KernelTable& current = derivedTable(s, kind);
  // Tested only after the base table has been matched to sigma. Returning earlier on a cached
  // derivative would leave total and size at whatever scale was built last, and the point filters
  // divide by total.
  if (sigma == current.scale) return;

  const int size = s.base.size;
  const int side = 2 * size + 1;
  KernelTable table;
  table.allocate(size);
  table.scale = sigma;
  if (kind == GaussKind::lap) {
    // Reading xx with row and column exchanged gives the second derivative along y, so no separate
    // yy table is kept.
    float** xx = derivedTable(s, GaussKind::xx).data();
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) table.rows[r][c] = xx[r][c] + xx[c][r];
  } else {
    const float sq = sigma * sigma;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        const float dy = static_cast<float>(r - size), dx = static_cast<float>(c - size);
        table.rows[r][c] = derivativeFactor(kind, dx, dy, sq) * s.base.rows[r][c];
      }
  }
  // Other kinds write the old value back unchanged; only the x table redefines it.
  float sumX = s.sum_x;
  if (kind == GaussKind::x) {
    sumX = 0;
    // Columns 0 to size are the offsets dx = -size to 0, where -dx/s is not negative, so the terms
    // cannot cancel. At sigma 1 the sum is about 0.911; at size 0 it is 0.
    for (int c = 0; c <= size; ++c) sumX += table.rows[size][c];
  }
  current = std::move(table);
  s.sum_x = sumX;
}

void reportInvalidScale(float sigma) {
  std::cout << "invalid Gaussian kernel scale " << sigma << std::endl;
}

// The caller must hold the mutex. Only pointers and numbers are copied, not table entries.
GaussianKernels snapshot(KernelState& s) {
  GaussianKernels k;
  k.g_scale = s.base.scale;
  k.size = s.base.size;
  k.total = s.total;
  k.sum_x = s.sum_x;
  k.table_exp = s.base.data();
  // Both lists must follow the order of GaussKind from x to lap, because derived[i] holds the kind
  // with value i + 1. A new kind needs an entry in each list and a larger derived_kinds.
  float*** const tables[derived_kinds] = {&k.table_exp_x,    &k.table_exp_xx,   &k.table_exp_xy,
                                          &k.table_exp_xxx,  &k.table_exp_xxy,  &k.table_exp_xxxx,
                                          &k.table_exp_xxxy, &k.table_exp_xxyy, &k.table_exp_lap};
  float* const scales[derived_kinds] = {&k.x_scale,    &k.xx_scale,   &k.xy_scale,
                                        &k.xxx_scale,  &k.xxy_scale,  &k.xxxx_scale,
                                        &k.xxxy_scale, &k.xxyy_scale, &k.lap_scale};
  for (int i = 0; i < derived_kinds; ++i) {
    *tables[i] = s.derived[i].data();
    *scales[i] = s.derived[i].scale;
  }
  return k;
}

}  // namespace

float** GaussianKernels::table(GaussKind kind) const {
  switch (kind) {
    case GaussKind::base:
      return table_exp;
    case GaussKind::x:
      return table_exp_x;
    case GaussKind::xx:
      return table_exp_xx;
    case GaussKind::xy:
      return table_exp_xy;
    case GaussKind::xxx:
      return table_exp_xxx;
    case GaussKind::xxy:
      return table_exp_xxy;
    case GaussKind::xxxx:
      return table_exp_xxxx;
    case GaussKind::xxxy:
      return table_exp_xxxy;
    case GaussKind::xxyy:
      return table_exp_xxyy;
    case GaussKind::lap:
      return table_exp_lap;
  }
  return nullptr;
}

float GaussianKernels::scale(GaussKind kind) const {
  switch (kind) {
    case GaussKind::base:
      return g_scale;
    case GaussKind::x:
      return x_scale;
    case GaussKind::xx:
      return xx_scale;
    case GaussKind::xy:
      return xy_scale;
    case GaussKind::xxx:
      return xxx_scale;
    case GaussKind::xxy:
      return xxy_scale;
    case GaussKind::xxxx:
      return xxxx_scale;
    case GaussKind::xxxy:
      return xxxy_scale;
    case GaussKind::xxyy:
      return xxyy_scale;
    case GaussKind::lap:
      return lap_scale;
  }
  return 0;
}

GaussianKernels gaussianKernels() {
  KernelState& s = state();
  // The lock covers the copying only. Once it is released another thread may rebuild a table and
  // free the rows behind these pointers; withGaussKernel keeps the lock while they are read.
  std::lock_guard<std::mutex> guard(s.mutex);
  return snapshot(s);
}

bool validGaussScale(float sigma) {
  if (!std::isfinite(sigma) || sigma <= 0) return false;
  // The fourth-order tables divide by s^4 = sigma^8: it must not round to 0.
  const float s = sigma * sigma;
  // For a large sigma the product may become infinite, which still passes, so the half-width
  // decides: 400 gives 1200 and is rejected. Comparing as floats keeps huge values away from the
  // conversion to int in halfWidth.
  return s * s * s * s > 0 &&
         rintf(table_reach * sigma) <= static_cast<float>(max_gauss_half_width);
}

void initGaussKind(GaussKind kind, float sigma) {
  if (!validGaussScale(sigma)) {
    reportInvalidScale(sigma);
    return;
  }
  KernelState& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  buildDerived(s, kind, sigma);
}

void initGauss(float sigma) { initGaussKind(GaussKind::base, sigma); }
void initGaussX(float sigma) { initGaussKind(GaussKind::x, sigma); }
void initGaussXX(float sigma) { initGaussKind(GaussKind::xx, sigma); }
void initGaussXY(float sigma) { initGaussKind(GaussKind::xy, sigma); }
void initGaussXXX(float sigma) { initGaussKind(GaussKind::xxx, sigma); }
void initGaussXXY(float sigma) { initGaussKind(GaussKind::xxy, sigma); }
void initGaussXXXX(float sigma) { initGaussKind(GaussKind::xxxx, sigma); }
void initGaussXXXY(float sigma) { initGaussKind(GaussKind::xxxy, sigma); }
void initGaussXXYY(float sigma) { initGaussKind(GaussKind::xxyy, sigma); }
void initGaussLap(float sigma) { initGaussKind(GaussKind::lap, sigma); }

bool withGaussKernel(GaussKind kind, float sigma,
                     const std::function<void(const GaussianKernels&)>& use) {
  if (!validGaussScale(sigma)) {
    reportInvalidScale(sigma);
    return false;
  }
  KernelState& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  buildDerived(s, kind, sigma);
  // Taken after the build, so total, size and the requested table all belong to sigma. The mutex
  // is not recursive, so a callback that locks it again would not return; an exception from use
  // still releases it.
  use(snapshot(s));
  return true;
}

int gaussTableSize(float** T) {
  KernelState& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  // Tables never built also have a null data(), so a null T would otherwise match one of them and
  // give 0 instead of the base half-width.
  if (T != nullptr) {
    if (T == s.base.data()) return s.base.size;
    for (KernelTable& table : s.derived)
      if (T == table.data()) return table.size;
  }
  return s.base.size;
}

void write(float** T, const char* path) {
  const int size = gaussTableSize(T);
  std::ofstream out(path != nullptr ? path : "", std::ios::out | std::ios::trunc);
  if (!out) {
    std::cout << "not OK\n";
    return;
  }
  // Comes after opening, because it is the truncating open that empties an existing file.
  if (T == nullptr) return;
  for (int r = 0; r <= 2 * size; ++r) {
    for (int c = 0; c <= 2 * size; ++c) out << T[r][c] << ' ';
    out << '\n';
  }
}

}  // namespace regdesc
