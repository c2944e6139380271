// Sampled two-dimensional Gaussian kernels and the kernels of its partial derivatives up
// to order four, each cached for the last scale it was built at. The tables are
// process-wide: the point filters (gaussian_filters.h) and the recursive point filters
// (recursive_gaussian.h, which take their window half-width from `size`) share them.
//
// All state lives behind the functions of this header. Every builder and every point
// filter runs under one lock, and a table is built completely before it replaces the
// previous one, so no caller ever sees a table that is half built or that does not
// match the scale stored with it.
#pragma once

#include <functional>

namespace regdesc {

// The table kinds; each has its own cached scale.
enum class GaussKind { base, x, xx, xy, xxx, xxy, xxxx, xxxy, xxyy, lap };

// Largest accepted half-width rintf(3 sigma): the tables of one kind then take at most
// (2 * 1024 + 1)^2 floats (17 MB). Larger scales are rejected as invalid.
constexpr int max_gauss_half_width = 1024;

// A copy of the module state at one moment. Table entry [r][c] belongs to the offset
// (dy, dx) = (r - size, c - size). A scale of 0 means "never built" (null table).
// The row pointers stay valid until their kind is rebuilt at another scale.
struct GaussianKernels {
  float g_scale = 0;  // scale of the base table
  int size = 0;       // half-width of the base table, rintf(3 g_scale)
  float total = 0;    // sum of all base entries, the divisor of every point filter
  float sum_x = 0;    // sum of the centre row of table_exp_x over dx = -size .. 0
  float** table_exp = nullptr;
  float** table_exp_x = nullptr;
  float x_scale = 0;
  float** table_exp_xx = nullptr;
  float xx_scale = 0;
  float** table_exp_xy = nullptr;
  float xy_scale = 0;
  float** table_exp_xxx = nullptr;
  float xxx_scale = 0;
  float** table_exp_xxy = nullptr;
  float xxy_scale = 0;
  float** table_exp_xxxx = nullptr;
  float xxxx_scale = 0;
  float** table_exp_xxxy = nullptr;
  float xxxy_scale = 0;
  float** table_exp_xxyy = nullptr;
  float xxyy_scale = 0;
  float** table_exp_lap = nullptr;
  float lap_scale = 0;

  float** table(GaussKind kind) const;
  float scale(GaussKind kind) const;
};

// A copy of the current module state.
GaussianKernels gaussianKernels();

// True for a finite sigma > 0 whose half-width rintf(3 sigma) is at most
// max_gauss_half_width and whose eighth power sigma^8 (a divisor of the fourth-order
// tables) does not round to 0 in float: sigma from about 2e-5 up to about 341.
bool validGaussScale(float sigma);

// Table builders. Each first makes the base table match sigma, then builds its own table
// unless it is already cached at this sigma (compared as floats). An invalid sigma
// prints "invalid Gaussian kernel scale <sigma>" and changes nothing.
//   base: G(dy, dx) = g(|dy|) g(|dx|), the profile g folded at the half-width, not
//   normalised. Derivative tables: G times the factor of their partial derivative
//   (s = sigma^2): x -dx/s; xx dx^2/s^2 - 1/s; xy dx dy/s^2; xxx dx (3 - dx^2/s)/s^2;
//   xxy dy (1 - dx^2/s)/s^2; xxxx (3 - (dx^2/s)(6 - dx^2/s))/s^2;
//   xxxy dx dy (dx^2/s - 3)/s^3; xxyy 1/s^2 - dx^2/s^3 - dy^2/s^3 + dx^2 dy^2/s^4.
//   lap: the xx table plus its transpose.
void initGauss(float sigma);
void initGaussX(float sigma);
void initGaussXX(float sigma);
void initGaussXY(float sigma);
void initGaussXXX(float sigma);
void initGaussXXY(float sigma);
void initGaussXXXX(float sigma);
void initGaussXXXY(float sigma);
void initGaussXXYY(float sigma);
void initGaussLap(float sigma);
// Builds the table of kind (as its builder above).
void initGaussKind(GaussKind kind, float sigma);

// Builds the table of kind for sigma and calls use with the state, all under the lock,
// so that the tables use reads cannot change meanwhile. use must not call any function
// of this header. Returns false, without calling use, for an invalid sigma.
bool withGaussKernel(GaussKind kind, float sigma,
                     const std::function<void(const GaussianKernels&)>& use);

// Half-width of the module table whose row pointers are T; the current `size` for a
// table that is not one of the module's.
int gaussTableSize(float** T);

// Writes the square table T as text to path: one line per table row, every entry in the
// default float format followed by one blank. The dimensions are those of the module
// table T is (gaussTableSize). Prints "not OK" when path cannot be opened; a null T
// leaves the file empty.
void write(float** T, const char* path);

}  // namespace regdesc
