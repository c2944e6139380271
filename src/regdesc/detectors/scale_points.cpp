// Scale-space interest points: measure maps per octave, local maxima per level, and
// their refinement by quadratic fits.
#include <regdesc/detectors/scale_points.h>

#include <cmath>
#include <cstdlib>

#include <regdesc/detectors/interest_measures.h>
#include <regdesc/support/parallel_tasks.h>

namespace regdesc {

namespace {

constexpr int S = scale_space_levels;
// Detection levels of an octave: 1 .. S (level 0 and S + 1 are their neighbours).
constexpr int first_detection_level = 1;
constexpr int last_detection_level = S;
// Points closer than this to the border of an octave are not detected.
constexpr int detection_margin = 2;
// Moves of the integer point allowed while the quadratic fit's offset stays above half
// a sample.
constexpr int max_refinement_moves = 5;
constexpr double half_sample = 0.5;
// The integer point moves when the fitted offset exceeds this: a little more than half
// a sample, so that a peak half-way between two samples does not make it oscillate.
constexpr double move_offset = 0.6;
// A difference-of-Gaussians candidate is refined only if it reaches this part of the
// threshold (its refined value may be larger).
constexpr float dog_prefilter = 0.8f;
// A det-Hessian peak below the finest detection level (a blob finer than the scale
// space's first level) is kept at that level, ranked by this part of its response: its
// response there is lower than its peak and its scale is extrapolated.
constexpr float below_range_rank_factor = 0.5f;
// The smallest characteristic scale extrapolated below the scale space, in samples of
// the finest octave: not much finer than the image's own blur.
constexpr double min_below_range_sigma = 0.8;

using Maps = std::vector<ScalePlane>;

// True when v is larger than every sample of the 3 x 3 block of p around (x, y) other
// than the centre itself when skipCentre.
bool aboveBlock(float v, const ScalePlane& p, int x, int y, bool skipCentre) {
  for (int dy = -1; dy <= 1; ++dy) {
    const float* row = p.row(y + dy);
    for (int dx = -1; dx <= 1; ++dx) {
      if (skipCentre && dx == 0 && dy == 0) continue;
      if (!(v > row[x + dx])) return false;
    }
  }
  return true;
}

bool belowBlock(float v, const ScalePlane& p, int x, int y, bool skipCentre) {
  for (int dy = -1; dy <= 1; ++dy) {
    const float* row = p.row(y + dy);
    for (int dx = -1; dx <= 1; ++dx) {
      if (skipCentre && dx == 0 && dy == 0) continue;
      if (!(v < row[x + dx])) return false;
    }
  }
  return true;
}

bool insideMargin(const ScalePlane& p, int x, int y) {
  return x >= detection_margin && y >= detection_margin && x < p.width - detection_margin &&
         y < p.height - detection_margin;
}

// Quadratic fit of a map around (x, y): gradient and Hessian by central differences.
struct Fit2 {
  double gx, gy, hxx, hyy, hxy;
};

Fit2 fitAt(const ScalePlane& m, int x, int y) {
  const float* up = m.row(y - 1);
  const float* mid = m.row(y);
  const float* down = m.row(y + 1);
  Fit2 f;
  f.gx = 0.5 * (static_cast<double>(mid[x + 1]) - mid[x - 1]);
  f.gy = 0.5 * (static_cast<double>(down[x]) - up[x]);
  f.hxx = static_cast<double>(mid[x + 1]) - 2.0 * mid[x] + mid[x - 1];
  f.hyy = static_cast<double>(down[x]) - 2.0 * mid[x] + up[x];
  f.hxy = 0.25 * ((static_cast<double>(down[x + 1]) - down[x - 1]) -
                  (static_cast<double>(up[x + 1]) - up[x - 1]));
  return f;
}

// Sub-pixel maximum of map m near (x, y): the integer point moves while the offset of
// the fitted quadratic exceeds half a sample. False when the fit has no maximum, does
// not settle, or leaves the margin. On success x, y is the final integer point and
// ox, oy, value the offset and the fitted value there.
bool refineSpatialMaximum(const ScalePlane& m, int& x, int& y, double& ox, double& oy,
                          double& value) {
  for (int move = 0; move <= max_refinement_moves; ++move) {
    const Fit2 f = fitAt(m, x, y);
    const double det = f.hxx * f.hyy - f.hxy * f.hxy;
    if (!(det > 0) || !(f.hxx < 0)) return false;
    ox = -(f.hyy * f.gx - f.hxy * f.gy) / det;
    oy = -(f.hxx * f.gy - f.hxy * f.gx) / det;
    const int mx = std::fabs(ox) > move_offset ? (ox > 0 ? 1 : -1) : 0;
    const int my = std::fabs(oy) > move_offset ? (oy > 0 ? 1 : -1) : 0;
    if (mx == 0 && my == 0) {
      value = m.at(x, y) + 0.5 * (f.gx * ox + f.gy * oy);
      return true;
    }
    x += mx;
    y += my;
    if (!insideMargin(m, x, y)) return false;
  }
  return false;
}

// Characteristic scale by the normalised Laplacian at (x, y) of the octave's Gaussian
// levels: the level j among `choices` (tried in order) where |Laplacian| is a maximum
// over j - 1, j, j + 1 with one sign; the largest such maximum wins. Writes the level
// with its quadratic sub-level offset and the sign (+1: negative Laplacian, a bright
// blob). False when there is none.
bool laplacianScale(const ScaleOctave& octave, int x, int y, const int* choices, int choiceCount,
                    float& level, int& sign) {
  const int count = static_cast<int>(octave.levels.size());
  double best = 0;
  bool found = false;
  for (int k = 0; k < choiceCount; ++k) {
    const int j = choices[k];
    if (j < 1 || j + 1 >= count) continue;
    double v[3];
    for (int d = 0; d < 3; ++d)
      v[d] = normalisedLaplacian(octave.levels[j - 1 + d], levelSigma(j - 1 + d), x, y);
    const int s = v[1] < 0 ? 1 : -1;
    const double a = -s * v[0], b = -s * v[1], c = -s * v[2];
    if (!(b > a && b > c)) continue;
    if (found && !(b > best)) continue;
    const double curvature = a - 2 * b + c;
    double offset = curvature < 0 ? 0.5 * (a - c) / curvature : 0;
    offset = std::fmax(-half_sample, std::fmin(half_sample, offset));
    best = b;
    found = true;
    level = static_cast<float>(j + offset);
    sign = s;
  }
  return found;
}

// Characteristic scale of a Hessian point at the finest detection level whose
// |Laplacian| falls from level 0 through levels 1 and 2: the blob is finer than level 0.
// Its scale r follows from the ratio of the normalised Laplacians of levels 0 and 1 under
// a Gaussian blob (L(t) ~ t^2 / (r^2 + t^2)^2), within [min_below_range_sigma, level 1].
// Writes the fractional level and the sign as laplacianScale; false when the Laplacian
// does not fall that way.
bool laplacianScaleBelowRange(const ScaleOctave& octave, int x, int y, float& level, int& sign) {
  double v[3];
  for (int j = 0; j < 3; ++j)
    v[j] = normalisedLaplacian(octave.levels[j], levelSigma(j), x, y);
  const int s = v[1] < 0 ? 1 : -1;
  const double a = -s * v[0], b = -s * v[1], c = -s * v[2];
  if (!(a > b && b > c && b > 0)) return false;
  const double t0 = static_cast<double>(levelSigma(0)) * levelSigma(0);
  const double t1 = static_cast<double>(levelSigma(1)) * levelSigma(1);
  // sqrt((a / b) (t1 / t0)) = (r^2 + t1) / (r^2 + t0), solved for r^2; k > 1 as a > b.
  const double k = std::sqrt(a / b * t1 / t0);
  const double r2 = (t1 - k * t0) / (k - 1);
  const double smallest = min_below_range_sigma * min_below_range_sigma;
  const double sigma =
      std::fmin(std::sqrt(std::fmax(r2, smallest)), static_cast<double>(levelSigma(1)));
  level = static_cast<float>(1 + scale_space_levels * std::log2(sigma / levelSigma(1)));
  sign = s;
  return true;
}

ScalePoint makePoint(const ScaleOctave& octave, double x, double y, float level, float response,
                     int sign) {
  ScalePoint p;
  p.x = static_cast<float>(x * octave.step);
  p.y = static_cast<float>(y * octave.step);
  p.sigma = fractionalLevelSigma(level) * octave.step;
  p.response = response;
  p.octave = octave.index;
  p.level = level;
  p.sign = sign;
  return p;
}

// Solves the 3 x 3 system H o = -g by Cramer's rule; false when H is singular.
bool solve3(const double h[3][3], const double g[3], double o[3]) {
  const double det = h[0][0] * (h[1][1] * h[2][2] - h[1][2] * h[2][1]) -
                     h[0][1] * (h[1][0] * h[2][2] - h[1][2] * h[2][0]) +
                     h[0][2] * (h[1][0] * h[2][1] - h[1][1] * h[2][0]);
  if (!(std::fabs(det) > 0)) return false;
  for (int k = 0; k < 3; ++k) {
    double m[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = c == k ? -g[r] : h[r][c];
    o[k] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
            m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
           det;
  }
  return true;
}

// Refines a difference-of-Gaussians extremum over position and level, rejects weak
// contrast and edge responses, and appends the point.
void refineDog(const ScaleOctave& octave, const Maps& maps, int x, int y, int level,
               float threshold, std::vector<ScalePoint>& out) {
  for (int move = 0; move <= max_refinement_moves; ++move) {
    const ScalePlane& below = maps[level - 1];
    const ScalePlane& m = maps[level];
    const ScalePlane& above = maps[level + 1];
    const Fit2 f = fitAt(m, x, y);
    const double centre = m.at(x, y);
    const double gs = 0.5 * (static_cast<double>(above.at(x, y)) - below.at(x, y));
    const double hss = static_cast<double>(above.at(x, y)) - 2.0 * centre + below.at(x, y);
    const double hxs = 0.25 * ((static_cast<double>(above.at(x + 1, y)) - above.at(x - 1, y)) -
                               (static_cast<double>(below.at(x + 1, y)) - below.at(x - 1, y)));
    const double hys = 0.25 * ((static_cast<double>(above.at(x, y + 1)) - above.at(x, y - 1)) -
                               (static_cast<double>(below.at(x, y + 1)) - below.at(x, y - 1)));
    const double h[3][3] = {{f.hxx, f.hxy, hxs}, {f.hxy, f.hyy, hys}, {hxs, hys, hss}};
    const double g[3] = {f.gx, f.gy, gs};
    double o[3];
    if (!solve3(h, g, o)) return;
    const int mx = std::fabs(o[0]) > move_offset ? (o[0] > 0 ? 1 : -1) : 0;
    const int my = std::fabs(o[1]) > move_offset ? (o[1] > 0 ? 1 : -1) : 0;
    const int ms = std::fabs(o[2]) > move_offset ? (o[2] > 0 ? 1 : -1) : 0;
    if (mx != 0 || my != 0 || ms != 0) {
      x += mx;
      y += my;
      level += ms;
      if (level < first_detection_level || level > last_detection_level || !insideMargin(m, x, y))
        return;
      continue;
    }
    const double value = centre + 0.5 * (g[0] * o[0] + g[1] * o[1] + g[2] * o[2]);
    if (!(std::fabs(value) >= threshold)) return;
    const double trace = f.hxx + f.hyy, det = f.hxx * f.hyy - f.hxy * f.hxy;
    const double r = dog_edge_ratio;
    if (!(det > 0) || !(trace * trace * r < (r + 1) * (r + 1) * det)) return;
    // D(level) = L(level + 1) - L(level) peaks on a blob of scale sigma at level blur
    // sigma / 2^(1 / 2S): the characteristic scale is half a level up.
    const float fractional = static_cast<float>(level + o[2] + 0.5);
    out.push_back(makePoint(octave, x + o[0], y + o[1], fractional,
                            static_cast<float>(std::fabs(value)), value < 0 ? 1 : -1));
    return;
  }
}

// Maps of one octave, index = level; those a measure does not use stay empty.
Maps measureMaps(const ScaleOctave& octave, InterestMeasure measure, int threads) {
  const int w = octave.levels[0].width, h = octave.levels[0].height;
  Maps maps(scale_space_level_count);
  int first = 0, last = last_detection_level + 1;
  if (measure == InterestMeasure::harris) {
    first = first_detection_level;
    last = last_detection_level;
  }
  for (int i = first; i <= last; ++i) maps[i] = ScalePlane(w, h);
  runParallelTasks(threads, static_cast<std::size_t>(last - first + 1), [&](std::size_t t) {
    const int i = first + static_cast<int>(t);
    switch (measure) {
      case InterestMeasure::hessian:
        hessianDeterminantMap(octave.levels[i], levelSigma(i), maps[i]);
        break;
      case InterestMeasure::harris:
        // Differentiation one level below the integration scale (ratio 2^(-1/S)).
        harrisMap(octave.levels[i - 1], levelSigma(i - 1), levelSigma(i), maps[i]);
        break;
      case InterestMeasure::dog:
        differenceMap(octave.levels[i + 1], octave.levels[i], maps[i]);
        break;
    }
  });
  return maps;
}

// The points of one level of an octave, in raster order of detection. finer: the octave
// of twice the resolution, or null when this octave is the scale space's first, whose
// first level is then the bottom of the range.
std::vector<ScalePoint> levelPoints(const ScaleOctave& octave, const ScaleOctave* finer,
                                    const Maps& maps, InterestMeasure measure, int level,
                                    float threshold) {
  const bool finestOctave = finer == nullptr;
  std::vector<ScalePoint> out;
  // Hessian blobs finer than the range peak below its first level: there the test against
  // the level below is waived, or such a blob would be found or lost by a hair in
  // different views of it. Harris and Hessian points there whose Laplacian falls through
  // the first levels take a scale extrapolated below the range.
  const bool rangeBottom = finestOctave && level == first_detection_level;
  const ScalePlane& m = maps[level];
  const float candidateThreshold =
      measure == InterestMeasure::dog ? dog_prefilter * threshold : threshold;
  for (int y = detection_margin; y < m.height - detection_margin; ++y) {
    const float* row = m.row(y);
    for (int x = detection_margin; x < m.width - detection_margin; ++x) {
      const float v = row[x];
      if (measure == InterestMeasure::dog) {
        if (!(std::fabs(v) > candidateThreshold)) continue;
        const bool maximum = v > 0 && aboveBlock(v, m, x, y, true) &&
                             aboveBlock(v, maps[level - 1], x, y, false) &&
                             aboveBlock(v, maps[level + 1], x, y, false);
        const bool minimum = !maximum && v < 0 && belowBlock(v, m, x, y, true) &&
                             belowBlock(v, maps[level - 1], x, y, false) &&
                             belowBlock(v, maps[level + 1], x, y, false);
        if (maximum || minimum) refineDog(octave, maps, x, y, level, threshold, out);
        continue;
      }
      if (!(v > candidateThreshold) || !aboveBlock(v, m, x, y, true)) continue;
      bool belowRange = false;
      if (measure == InterestMeasure::hessian) {
        if (!aboveBlock(v, maps[level + 1], x, y, false)) continue;
        if (!aboveBlock(v, maps[level - 1], x, y, false)) {
          if (!rangeBottom) continue;
          belowRange = true;
        }
      }
      int px = x, py = y;
      double ox, oy, value;
      if (!refineSpatialMaximum(m, px, py, ox, oy, value)) continue;
      // Hessian points may take their scale from a neighbouring level when the
      // Laplacian peaks there; Harris points only at their own level (a corner is a
      // maximum at several levels and would otherwise be found once per level). At the
      // bottom of the range a Laplacian still falling through it gives a scale
      // extrapolated below the range, ranked like a Hessian peak below it.
      const int choices[] = {level, level - 1, level + 1};
      const int choiceCount = measure == InterestMeasure::hessian ? 3 : 1;
      float charLevel;
      int sign;
      bool scaled = laplacianScale(octave, px, py, choices, choiceCount, charLevel, sign);
      // A Hessian point at the first level whose Laplacian peaks one level down peaks at
      // the finer octave's level S, which has the same blur: look for it there, at the
      // same place, or a blob on the border between octaves would be lost (its Hessian
      // peaking just above the border, its Laplacian just below).
      if (!scaled && level == first_detection_level && !finestOctave &&
          measure == InterestMeasure::hessian) {
        const int finerLevel[] = {last_detection_level};
        const double fx = 2 * (px + ox), fy = 2 * (py + oy);
        const int ix = static_cast<int>(std::lround(fx)), iy = static_cast<int>(std::lround(fy));
        if (insideMargin(finer->levels[0], ix, iy) &&
            laplacianScale(*finer, ix, iy, finerLevel, 1, charLevel, sign)) {
          out.push_back(makePoint(*finer, fx, fy, charLevel, static_cast<float>(value), sign));
          continue;
        }
      }
      if (!scaled && rangeBottom) {
        scaled = laplacianScaleBelowRange(octave, px, py, charLevel, sign);
        belowRange = belowRange || measure == InterestMeasure::harris;
      }
      if (!scaled) continue;
      const double rank = belowRange ? below_range_rank_factor * value : value;
      if (belowRange && !(rank > threshold)) continue;
      out.push_back(makePoint(octave, px + ox, py + oy, charLevel, static_cast<float>(rank), sign));
    }
  }
  return out;
}

}  // namespace

float fractionalLevelSigma(float level) {
  return scale_space_base_sigma *
         static_cast<float>(std::exp2(static_cast<double>(level - 1) / scale_space_levels));
}

std::vector<ScalePoint> findScalePoints(const ScaleSpace& space, InterestMeasure measure,
                                        float threshold, int threads) {
  std::vector<ScalePoint> points;
  for (const ScaleOctave& octave : space.octaves) {
    const ScaleOctave* finer = &octave == &space.octaves.front() ? nullptr : &octave - 1;
    const Maps maps = measureMaps(octave, measure, threads);
    constexpr int levelCount = last_detection_level - first_detection_level + 1;
    std::vector<ScalePoint> perLevel[levelCount];
    runParallelTasks(threads, levelCount, [&](std::size_t t) {
      perLevel[t] = levelPoints(octave, finer, maps, measure,
                                first_detection_level + static_cast<int>(t), threshold);
    });
    for (const std::vector<ScalePoint>& found : perLevel)
      points.insert(points.end(), found.begin(), found.end());
  }
  return points;
}

}  // namespace regdesc
