// The region detectors' dispatcher: options, grey conversion, one shared scale space,
// ordering by strength, shape adaptation of the strongest points and the records.
#include <regdesc/detectors/detect_regions.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include <regdesc/detectors/affine_adaptation.h>
#include <regdesc/detectors/dense_grid.h>
#include <regdesc/detectors/scale_points.h>
#include <regdesc/detectors/scale_space.h>
#include <regdesc/support/parallel_tasks.h>

namespace regdesc {

namespace {

// Default thresholds on grey levels 0 .. 255, chosen on the photographs of examples/:
// lower ones add regions at a repeatability (under a known homography) that stays
// within a few percent, down to these values; astronaut.png gives about 900 Hessian
// and 700 Harris regions. The Hessian one keeps about the count that 20 gave before
// blobs finer than the scale space's first level were kept, the Harris one about the
// count that 200 gave before corners finer than that level were kept.
constexpr float default_hessian_threshold = 60.0f;
constexpr float default_harris_threshold = 1000.0f;
constexpr float default_dog_threshold = 3.0f;
// Points adapted side by side before the cap on regions is checked again.
constexpr std::size_t adaptation_batch = 256;

enum class Detector {
  hessian_affine,
  harris_affine,
  harris_hessian,
  hessian_laplace,
  harris_laplace,
  dog,
  dense
};

struct DetectorEntry {
  const char* name;
  Detector detector;
};
constexpr DetectorEntry detector_table[] = {{"hessian-affine", Detector::hessian_affine},
                                            {"harris-affine", Detector::harris_affine},
                                            {"harris-hessian", Detector::harris_hessian},
                                            {"hessian-laplace", Detector::hessian_laplace},
                                            {"harris-laplace", Detector::harris_laplace},
                                            {"dog", Detector::dog},
                                            {"dense", Detector::dense}};

bool findDetector(const std::string& name, Detector& detector) {
  for (const DetectorEntry& e : detector_table)
    if (name == e.name) {
      detector = e.detector;
      return true;
    }
  return false;
}

// A point with what the record needs from its detector.
struct Candidate {
  ScalePoint point;
  float strength;  // response / threshold: comparable between measures
  unsigned kind;   // region-kind bit
};

// The order of candidates: strongest first; ties by y, then x, then scale, then the rest
// of the point, so that the order is total. Equal keys are the same region.
auto rankKey(const Candidate& c) {
  return std::make_tuple(-c.strength, c.point.y, c.point.x, c.point.sigma, c.kind, c.point.sign);
}

bool strongerFirst(const Candidate& a, const Candidate& b) { return rankKey(a) < rankKey(b); }

bool sameRegion(const Candidate& a, const Candidate& b) { return rankKey(a) == rankKey(b); }

// The grey samples of any image kind as a float grey image.
bool greyImage(const ImageContent& image, ImageContent& grey, std::string& error) {
  if (image.width == 0 || image.height == 0) {
    error = "image has no samples";
    return false;
  }
  const unsigned n = image.size;
  switch (image.bufferType) {
    case BUF_UCHAR:
    case BUF_FLOAT:
    case BUF_FLOAT_UCHAR:
    case BUF_3UCHAR:
    case BUF_3FLOAT:
      break;
    default:
      error = "image has no samples (buffer type " + std::to_string(image.bufferType) + ")";
      return false;
  }
  grey.initFloat(image.height, image.width);
  float* out = grey.floatGray[0];
  switch (image.bufferType) {
    case BUF_UCHAR:
      for (unsigned i = 0; i < n; ++i) out[i] = image.ucharGray[0][i];
      break;
    case BUF_FLOAT:
    case BUF_FLOAT_UCHAR:
      std::copy_n(image.floatGray[0], n, out);
      break;
    case BUF_3UCHAR:
      // As the tool's conversion: the integer sum over 3.0, truncated.
      for (unsigned i = 0; i < n; ++i)
        out[i] = static_cast<float>(static_cast<int>(
            (image.ucharRed[0][i] + image.ucharGreen[0][i] + image.ucharBlue[0][i]) / 3.0));
      break;
    case BUF_3FLOAT:
      for (unsigned i = 0; i < n; ++i)
        out[i] = static_cast<float>((static_cast<double>(image.floatRed[0][i]) +
                                     image.floatGreen[0][i] + image.floatBlue[0][i]) /
                                    3.0);
      break;
    default:
      break;
  }
  for (unsigned i = 0; i < n; ++i)
    if (!std::isfinite(out[i])) {
      error = "image has non-finite samples";
      return false;
    }
  return true;
}

bool checkOptions(const DetectorOptions& o, Detector& detector, std::string& error) {
  if (!findDetector(o.name, detector)) {
    error = "unknown detector: " + o.name;
    return false;
  }
  if (!std::isnan(o.threshold) && !(std::isfinite(o.threshold) && o.threshold >= 0)) {
    error = "detector threshold must be finite and not negative: " + std::to_string(o.threshold);
    return false;
  }
  if (o.maxRegions < 0) {
    error = "maximum region count must not be negative: " + std::to_string(o.maxRegions);
    return false;
  }
  if (!(std::isfinite(o.radius) && o.radius > 0)) {
    error = "region radius must be finite and positive: " + std::to_string(o.radius);
    return false;
  }
  if (o.threads < 0) {
    error = "thread count must not be negative: " + std::to_string(o.threads);
    return false;
  }
  if (detector == Detector::dense) {
    if (!(std::isfinite(o.denseStep) && o.denseStep > 0)) {
      error = "dense step must be finite and positive: " + std::to_string(o.denseStep);
      return false;
    }
    if (o.denseScales.empty()) {
      error = "dense grid needs at least one scale";
      return false;
    }
    for (float s : o.denseScales)
      if (!(std::isfinite(s) && s > 0)) {
        error = "dense scale must be finite and positive: " + std::to_string(s);
        return false;
      }
  }
  return true;
}

FeatureDescriptor* makeRecord(float x, float y, float scale, const AffineShape& shape,
                              unsigned kind, int extr) {
  FeatureDescriptor* r = new FeatureDescriptor();
  r->setX(x);
  r->setY(y);
  r->setScale(scale);
  r->setMi(static_cast<float>(shape.a11), static_cast<float>(shape.a12),
           static_cast<float>(shape.a12), static_cast<float>(shape.a22));
  r->setType(static_cast<float>(kind));
  r->setExtr(static_cast<float>(extr));
  return r;
}

// True when the ellipse of characteristic scale sigma and shape lies inside the image.
bool insideImage(float x, float y, float sigma, const AffineShape& a, int width, int height) {
  const double ex = sigma * std::sqrt(a.a11 * a.a11 + a.a12 * a.a12);
  const double ey = sigma * std::sqrt(a.a12 * a.a12 + a.a22 * a.a22);
  return x - ex >= 0 && y - ey >= 0 && x + ex <= width - 1 && y + ey <= height - 1;
}

void denseRegions(int width, int height, const DetectorOptions& o, FeatureList& out) {
  std::vector<float> scales = o.denseScales;
  std::sort(scales.begin(), scales.end());
  const std::vector<float> xs = denseGridCentres(width, o.denseStep);
  const std::vector<float> ys = denseGridCentres(height, o.denseStep);
  std::size_t count = 0;
  for (float y : ys)
    for (float x : xs)
      for (float s : scales) {
        if (o.maxRegions > 0 && count == static_cast<std::size_t>(o.maxRegions)) return;
        out.push_back(makeRecord(x, y, o.radius * s, AffineShape{}, 0, 0));
        ++count;
      }
}

}  // namespace

const std::vector<std::string>& detectorNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const DetectorEntry& e : detector_table) n.push_back(e.name);
    return n;
  }();
  return names;
}

float defaultDetectorThreshold(const std::string& name) {
  Detector d;
  if (!findDetector(name, d)) return std::numeric_limits<float>::quiet_NaN();
  switch (d) {
    case Detector::hessian_affine:
    case Detector::hessian_laplace:
    case Detector::harris_hessian:
      return default_hessian_threshold;
    case Detector::harris_affine:
    case Detector::harris_laplace:
      return default_harris_threshold;
    case Detector::dog:
      return default_dog_threshold;
    case Detector::dense:
      break;
  }
  return std::numeric_limits<float>::quiet_NaN();
}

bool defaultDetectorUpsample(const std::string& name) {
  Detector d;
  if (!findDetector(name, d)) return false;
  return d != Detector::dense;
}

bool detectRegions(const ImageContent& image, const DetectorOptions& options, FeatureList& regions,
                   std::string& error) {
  Detector detector;
  if (!checkOptions(options, detector, error)) return false;
  // The grey image is released once the scale space holds its levels.
  auto grey = std::make_unique<ImageContent>();
  if (!greyImage(image, *grey, error)) return false;
  const int width = static_cast<int>(grey->width), height = static_cast<int>(grey->height);
  if (detector == Detector::dense) {
    denseRegions(width, height, options, regions);
    return true;
  }
  const int threads = resolveThreads(options.threads);
  const float threshold =
      std::isnan(options.threshold) ? defaultDetectorThreshold(options.name) : options.threshold;
  const bool upsample = options.upsample.value_or(defaultDetectorUpsample(options.name));
  const ScaleSpace space = buildScaleSpace(*grey, threads, upsample);
  grey.reset();

  std::vector<Candidate> candidates;
  auto collect = [&](InterestMeasure measure, float measureThreshold, unsigned kind) {
    // A zero threshold would make every strength infinite; the smallest positive one
    // keeps the order by response.
    const float measureDivisor = std::max(measureThreshold, std::numeric_limits<float>::min());
    for (const ScalePoint& p : findScalePoints(space, measure, measureThreshold, threads))
      candidates.push_back({p, p.response / measureDivisor, kind});
  };
  bool affine = false;
  switch (detector) {
    case Detector::hessian_affine:
      affine = true;
      [[fallthrough]];
    case Detector::hessian_laplace:
      collect(InterestMeasure::hessian, threshold, region_kind_hessian);
      break;
    case Detector::harris_affine:
      affine = true;
      [[fallthrough]];
    case Detector::harris_laplace:
      collect(InterestMeasure::harris, threshold, region_kind_harris);
      break;
    case Detector::harris_hessian: {
      affine = true;
      const float harrisThreshold =
          threshold / default_hessian_threshold * default_harris_threshold;
      collect(InterestMeasure::hessian, threshold, region_kind_harris_hessian);
      collect(InterestMeasure::harris, harrisThreshold, region_kind_harris_hessian);
      break;
    }
    case Detector::dog:
      collect(InterestMeasure::dog, threshold, 0);
      break;
    case Detector::dense:
      break;
  }
  std::sort(candidates.begin(), candidates.end(), strongerFirst);
  // Two candidates whose refinement moved them to the same sample converge to the same
  // point: keep one, or the region would be written twice.
  candidates.erase(std::unique(candidates.begin(), candidates.end(), sameRegion),
                   candidates.end());

  const std::size_t cap =
      options.maxRegions > 0 ? static_cast<std::size_t>(options.maxRegions) : candidates.size();
  // The strongest candidates are adapted batch by batch until the cap is reached; a
  // batch is shared over threads, each candidate writing its own slot. Adaptation keeps
  // centres and scales, so the records keep the candidates' order.
  std::size_t kept = 0;
  std::vector<AffineShape> shapes(adaptation_batch);
  std::vector<char> accepted(adaptation_batch);
  for (std::size_t start = 0; start < candidates.size() && kept < cap; start += adaptation_batch) {
    const std::size_t count = std::min(adaptation_batch, candidates.size() - start);
    runParallelTasks(affine ? threads : 1, count, [&](std::size_t t) {
      const ScalePoint& p = candidates[start + t].point;
      shapes[t] = AffineShape{};
      bool ok = !affine || adaptAffineShape(space, p.x, p.y, p.sigma, shapes[t]);
      ok = ok && insideImage(p.x, p.y, p.sigma, shapes[t], width, height);
      accepted[t] = ok ? 1 : 0;
    });
    for (std::size_t t = 0; t < count && kept < cap; ++t) {
      if (!accepted[t]) continue;
      const Candidate& c = candidates[start + t];
      regions.push_back(makeRecord(c.point.x, c.point.y, options.radius * c.point.sigma, shapes[t],
                                   c.kind, c.point.sign));
      ++kept;
    }
  }
  return true;
}

}  // namespace regdesc
