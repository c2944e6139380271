// Interest measure maps: whole-level loops over rows, written so that the compiler can
// run them on vectors (no reductions, one formula per sample).
#include <regdesc/detectors/interest_measures.h>

#include <algorithm>

#include <regdesc/filters/recursive_gaussian.h>

namespace regdesc {

namespace {

// An empty plane returns first, as its last row would have index -1. The loop skips the first and
// last rows, already filled with their corners.
void clearFrame(ScalePlane& out) {
  if (out.height == 0 || out.width == 0) return;
  std::fill_n(out.row(0), out.width, 0.0f);
  std::fill_n(out.row(out.height - 1), out.width, 0.0f);
  for (int r = 1; r < out.height - 1; ++r) {
    out.row(r)[0] = 0;
    out.row(r)[out.width - 1] = 0;
  }
}

}  // namespace

// out must not share samples with L, since the row pointers are declared __restrict.
void hessianDeterminantMap(const ScalePlane& L, float sigma, ScalePlane& out) {
  const float sigma2 = sigma * sigma;
  // Each second derivative is scaled by sigma^2 and the determinant multiplies two of them, hence
  // sigma^4.
  const float norm = sigma2 * sigma2;
  const int w = L.width;
  for (int r = 1; r < L.height - 1; ++r) {
    const float* __restrict up = L.row(r - 1);
    const float* __restrict mid = L.row(r);
    const float* __restrict down = L.row(r + 1);
    float* __restrict o = out.row(r);
    for (int c = 1; c < w - 1; ++c) {
      const float lxx = mid[c + 1] - 2.0f * mid[c] + mid[c - 1];
      const float lyy = down[c] - 2.0f * mid[c] + up[c];
      // Half the vertical difference of half the horizontal ones: for L = x * y around (1, 1),
      // 0.25 * ((4 - 0) - (0 - 0)) = 1.
      const float lxy = 0.25f * ((down[c + 1] - down[c - 1]) - (up[c + 1] - up[c - 1]));
      o[c] = norm * (lxx * lyy - lxy * lxy);
    }
  }
  clearFrame(out);
}

void harrisMap(const ScalePlane& D, float sigmaD, float sigmaI, ScalePlane& out) {
  const int w = D.width, h = D.height;
  ScalePlane xx(w, h), xy(w, h), yy(w, h);
  // The gradient loop fills the interior only, while the smoothing reads whole planes: stray frame
  // values would spread inward.
  for (ScalePlane* p : {&xx, &xy, &yy}) clearFrame(*p);
  for (int r = 1; r < h - 1; ++r) {
    const float* __restrict up = D.row(r - 1);
    const float* __restrict mid = D.row(r);
    const float* __restrict down = D.row(r + 1);
    float* __restrict pxx = xx.row(r);
    float* __restrict pxy = xy.row(r);
    float* __restrict pyy = yy.row(r);
    for (int c = 1; c < w - 1; ++c) {
      const float lx = 0.5f * (mid[c + 1] - mid[c - 1]);
      const float ly = 0.5f * (down[c] - up[c]);
      pxx[c] = lx * lx;
      pxy[c] = lx * ly;
      pyy[c] = ly * ly;
    }
  }
  // Smoothing the products is what makes the determinant informative: at a single sample with lx =
  // 2 and ly = 3 it is 4 * 9 - 6 * 6 = 0.
  for (ScalePlane* p : {&xx, &xy, &yy}) deriche::smooth(p->image.get(), p->image.get(), sigmaI);
  const float sigma2 = sigmaD * sigmaD;
  const float norm = sigma2 * sigma2;
  for (int r = 0; r < h; ++r) {
    const float* __restrict a = xx.row(r);
    const float* __restrict b = xy.row(r);
    const float* __restrict d = yy.row(r);
    float* __restrict o = out.row(r);
    for (int c = 0; c < w; ++c) {
      const float trace = a[c] + d[c];
      // With norm 1 and b = 0, an edge (a = 1, d = 0) gives -0.04, a corner (a = d = 1) gives 1 -
      // 0.04 * 4 = 0.84.
      o[c] = norm * ((a[c] * d[c] - b[c] * b[c]) - harris_trace_weight * (trace * trace));
    }
  }
  // Smoothing carries interior values onto the frame, so it is zeroed again in the result.
  clearFrame(out);
}

// The size comes from out, frame included, so both inputs must be at least as large.
void differenceMap(const ScalePlane& upper, const ScalePlane& lower, ScalePlane& out) {
  for (int r = 0; r < out.height; ++r) {
    const float* __restrict u = upper.row(r);
    const float* __restrict l = lower.row(r);
    float* __restrict o = out.row(r);
    for (int c = 0; c < out.width; ++c) o[c] = u[c] - l[c];
  }
}

// Negative at the centre of a bright blob, positive at that of a dark one.
float normalisedLaplacian(const ScalePlane& L, float sigma, int x, int y) {
  const float* up = L.row(y - 1);
  const float* mid = L.row(y);
  const float* down = L.row(y + 1);
  const float lxx = mid[x + 1] - 2.0f * mid[x] + mid[x - 1];
  const float lyy = down[x] - 2.0f * mid[x] + up[x];
  return sigma * sigma * (lxx + lyy);
}

}  // namespace regdesc
