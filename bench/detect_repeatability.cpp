// Quality of the region detectors under a known homography: warps a photograph by it
// (bilinear resampling of the library), detects regions on both images and reports
//  - repeatability: one-to-one correspondences at an overlap error below 40 % (each
//    pair's ellipses scaled so that the first image's region, mapped, has radius 30;
//    areas counted on a grid) over the smaller count of regions in the common part;
//  - descriptor matching for several radii K: SIFT descriptors of the affine pipeline on
//    regions of K times the characteristic scale, nearest neighbour with a 0.8 ratio
//    test; a match is correct when its regions correspond (overlap error below 40 %).
// With --peer PATH it runs the same on a peer detector's region files (PATH --method
// vl-hessian-affine --k 1 --max N IMAGE OUT), for repeatability.
//   detect_repeatability [--detector NAME] [--max N] [--peer PATH] [--warp NAME] IMAGE
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include <regdesc/descriptors/affine_pipeline.h>
#include <regdesc/descriptors/descriptor_dispatch.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/detectors/detect_regions.h>
#include <regdesc/features/ellipse.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/image/image_content.h>

namespace {

using regdesc::FeatureDescriptor;
using regdesc::FeatureList;
using regdesc::ImageContent;

constexpr double max_overlap_error = 0.4;
constexpr double normalised_radius = 30;
constexpr int overlap_grid = 64;  // samples per side of the union's bounding box

struct Homography {
  double h[9];
  void apply(double x, double y, double& u, double& v) const {
    const double w = h[6] * x + h[7] * y + h[8];
    u = (h[0] * x + h[1] * y + h[2]) / w;
    v = (h[3] * x + h[4] * y + h[5]) / w;
  }
  // Jacobian of the map at (x, y), row-major.
  void jacobian(double x, double y, double j[4]) const {
    const double w = h[6] * x + h[7] * y + h[8];
    const double u = h[0] * x + h[1] * y + h[2], v = h[3] * x + h[4] * y + h[5];
    j[0] = (h[0] * w - u * h[6]) / (w * w);
    j[1] = (h[1] * w - u * h[7]) / (w * w);
    j[2] = (h[3] * w - v * h[6]) / (w * w);
    j[3] = (h[4] * w - v * h[7]) / (w * w);
  }
  Homography inverse() const {
    const double* a = h;
    Homography r;
    r.h[0] = a[4] * a[8] - a[5] * a[7];
    r.h[1] = a[2] * a[7] - a[1] * a[8];
    r.h[2] = a[1] * a[5] - a[2] * a[4];
    r.h[3] = a[5] * a[6] - a[3] * a[8];
    r.h[4] = a[0] * a[8] - a[2] * a[6];
    r.h[5] = a[2] * a[3] - a[0] * a[5];
    r.h[6] = a[3] * a[7] - a[4] * a[6];
    r.h[7] = a[1] * a[6] - a[0] * a[7];
    r.h[8] = a[0] * a[4] - a[1] * a[3];
    return r;
  }
};

// Rotation by `degrees` and zoom about the image centre, then a mild perspective.
Homography makeWarp(const std::string& name, int width, int height) {
  double degrees = 20, zoom = 1.2, tilt = 0.0002;
  if (name == "rotate")
    zoom = 1, tilt = 0;
  else if (name == "zoom")
    degrees = 0, zoom = 1.5, tilt = 0;
  else if (name == "tilt")
    degrees = 10, zoom = 1.1, tilt = 0.0006;
  const double c = std::cos(degrees * 3.14159265358979 / 180) * zoom;
  const double s = std::sin(degrees * 3.14159265358979 / 180) * zoom;
  const double cx = width / 2.0, cy = height / 2.0;
  // p' = R (p - centre) + centre, then divided by 1 + tilt (x - cx).
  Homography hm{{c, -s, cx - c * cx + s * cy, s, c, cy - s * cx - c * cy, tilt, 0, 1 - tilt * cx}};
  return hm;
}

// The grey image warped by the homography: sample p of the result is the source at
// H^-1 p (bilinear), 0 outside. The source is smoothed first where the map shrinks it.
void warpImage(ImageContent& source, const Homography& hm, ImageContent& out) {
  out.initFloat(source.height, source.width);
  const Homography inv = hm.inverse();
  for (unsigned r = 0; r < out.height; ++r)
    for (unsigned c = 0; c < out.width; ++c) {
      double x, y;
      inv.apply(c, r, x, y);
      out.floatGray[r][c] = (x < 0 || y < 0 || x > source.width - 1 || y > source.height - 1)
                                ? 0.0f
                                : source.getValue(static_cast<float>(x), static_cast<float>(y));
    }
}

// A region as its centre and ellipse matrix E (points d with d^T E d = 1).
struct Ellipse {
  double x, y, a, b, c;
};

Ellipse ellipseOf(const FeatureDescriptor& r, double k) {
  Ellipse e{r.getX(), r.getY(), 0, 0, 0};
  regdesc::scaleShapeToEllipse(r.getScale() / k, r.getMi11(), r.getMi12(), r.getMi21(), r.getMi22(),
                               e.a, e.b, e.c);
  return e;
}

// E mapped by the homography's local affine map J at the centre: J^-T E J^-1.
Ellipse mapEllipse(const Ellipse& e, const Homography& hm) {
  Ellipse m;
  hm.apply(e.x, e.y, m.x, m.y);
  double j[4];
  hm.jacobian(e.x, e.y, j);
  const double det = j[0] * j[3] - j[1] * j[2];
  const double i11 = j[3] / det, i12 = -j[1] / det, i21 = -j[2] / det, i22 = j[0] / det;
  // M = J^-T E J^-1
  const double t11 = e.a * i11 + e.b * i21, t12 = e.a * i12 + e.b * i22;
  const double t21 = e.b * i11 + e.c * i21, t22 = e.b * i12 + e.c * i22;
  m.a = i11 * t11 + i21 * t21;
  m.b = i11 * t12 + i21 * t22;
  m.c = i12 * t12 + i22 * t22;
  return m;
}

double radiusOf(const Ellipse& e) { return std::pow(e.a * e.c - e.b * e.b, -0.25); }

// Half extents of the ellipse's bounding box.
void extents(const Ellipse& e, double& ex, double& ey) {
  const double det = e.a * e.c - e.b * e.b;
  ex = std::sqrt(e.c / det);
  ey = std::sqrt(e.a / det);
}

bool insideImage(const Ellipse& e, int width, int height) {
  double ex, ey;
  extents(e, ex, ey);
  return e.x - ex >= 0 && e.y - ey >= 0 && e.x + ex <= width - 1 && e.y + ey <= height - 1;
}

// Overlap error 1 - |A n B| / |A u B| of two ellipses after scaling both by f about
// the origin (f chosen so that A gets radius 30), on a grid over the union's box.
double overlapError(const Ellipse& a, const Ellipse& b) {
  const double f = normalised_radius / radiusOf(a);
  const double ra = radiusOf(a) * f, rb = radiusOf(b) * f;
  const double area = (ra * ra) / (rb * rb);
  if (area > 1 / (1 - max_overlap_error) || area < 1 - max_overlap_error) return 1;
  const double bx = (b.x - a.x) * f, by = (b.y - a.y) * f;
  double eax, eay, ebx, eby;
  extents(a, eax, eay);
  extents(b, ebx, eby);
  eax *= f, eay *= f, ebx *= f, eby *= f;
  const double x0 = std::min(-eax, bx - ebx), x1 = std::max(eax, bx + ebx);
  const double y0 = std::min(-eay, by - eby), y1 = std::max(eay, by + eby);
  const double fa = 1 / (f * f);
  long both = 0, either = 0;
  for (int i = 0; i < overlap_grid; ++i)
    for (int j = 0; j < overlap_grid; ++j) {
      const double x = x0 + (x1 - x0) * (j + 0.5) / overlap_grid;
      const double y = y0 + (y1 - y0) * (i + 0.5) / overlap_grid;
      const bool inA = (a.a * x * x + 2 * a.b * x * y + a.c * y * y) * fa <= 1;
      const double u = x - bx, v = y - by;
      const bool inB = (b.a * u * u + 2 * b.b * u * v + b.c * v * v) * fa <= 1;
      both += inA && inB;
      either += inA || inB;
    }
  return either == 0 ? 1 : 1 - static_cast<double>(both) / either;
}

bool overlaps(const Ellipse& mapped, const Ellipse& other) {
  const double r = radiusOf(mapped) + radiusOf(other);
  if (std::hypot(mapped.x - other.x, mapped.y - other.y) > 2 * r) return false;
  return overlapError(mapped, other) < max_overlap_error;
}

struct Repeatability {
  std::size_t first = 0, second = 0, correspondences = 0;
  double rate() const {
    const std::size_t n = std::min(first, second);
    return n == 0 ? 0 : static_cast<double>(correspondences) / n;
  }
};

// Regions of both images in the common part, and the greedy one-to-one pairing by
// overlap error.
Repeatability repeatability(const std::vector<Ellipse>& one, const std::vector<Ellipse>& two,
                            const Homography& hm, int width, int height) {
  const Homography inv = hm.inverse();
  std::vector<Ellipse> mapped;
  for (const Ellipse& e : one) {
    const Ellipse m = mapEllipse(e, hm);
    if (insideImage(m, width, height)) mapped.push_back(m);
  }
  std::vector<Ellipse> kept;
  for (const Ellipse& e : two)
    if (insideImage(mapEllipse(e, inv), width, height)) kept.push_back(e);
  struct Pair {
    double error;
    std::size_t i, j;
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < mapped.size(); ++i)
    for (std::size_t j = 0; j < kept.size(); ++j) {
      const double r = radiusOf(mapped[i]) + radiusOf(kept[j]);
      if (std::hypot(mapped[i].x - kept[j].x, mapped[i].y - kept[j].y) > 2 * r) continue;
      const double err = overlapError(mapped[i], kept[j]);
      if (err < max_overlap_error) pairs.push_back({err, i, j});
    }
  std::sort(pairs.begin(), pairs.end(),
            [](const Pair& p, const Pair& q) { return p.error < q.error; });
  std::vector<char> usedI(mapped.size()), usedJ(kept.size());
  Repeatability r;
  r.first = mapped.size();
  r.second = kept.size();
  for (const Pair& p : pairs)
    if (!usedI[p.i] && !usedJ[p.j]) {
      usedI[p.i] = usedJ[p.j] = 1;
      ++r.correspondences;
    }
  return r;
}

std::vector<Ellipse> ellipses(const FeatureList& list, double k) {
  std::vector<Ellipse> out;
  for (const FeatureDescriptor* r : list) out.push_back(ellipseOf(*r, k));
  return out;
}

float threshold = std::numeric_limits<float>::quiet_NaN();
std::optional<bool> upsample;  // unset: the detector's default

bool detect(ImageContent& image, const std::string& name, int maxRegions, double k,
            FeatureList& out) {
  regdesc::DetectorOptions o;
  o.threshold = threshold;
  o.upsample = upsample;
  o.name = name;
  o.maxRegions = maxRegions;
  o.radius = static_cast<float>(k);
  o.threads = 0;
  std::string error;
  if (!regdesc::detectRegions(image, o, out, error)) {
    std::cerr << error << "\n";
    return false;
  }
  return true;
}

// Correct nearest-neighbour matches (ratio test) of descriptors at radius k.
void matching(ImageContent& one, ImageContent& two, const FeatureList& regionsOne,
              const FeatureList& regionsTwo, double k, const Homography& hm) {
  FeatureList a, b;
  for (const FeatureDescriptor* r : regionsOne) {
    FeatureDescriptor* c = new FeatureDescriptor();
    c->copy(const_cast<FeatureDescriptor*>(r));
    c->setScale(static_cast<float>(r->getScale() * k));
    a.push_back(c);
  }
  for (const FeatureDescriptor* r : regionsTwo) {
    FeatureDescriptor* c = new FeatureDescriptor();
    c->copy(const_cast<FeatureDescriptor*>(r));
    c->setScale(static_cast<float>(r->getScale() * k));
    b.push_back(c);
  }
  std::ostringstream quiet;
  auto describe = [](ImageContent* patch, FeatureDescriptor* record) {
    regdesc::compDesc(patch, record, regdesc::DSIFT);
  };
  regdesc::computeAffineDescriptors(&one, a, describe, 1.0f, nullptr, quiet, 2, quiet);
  regdesc::computeAffineDescriptors(&two, b, describe, 1.0f, nullptr, quiet, 2, quiet);
  std::size_t matches = 0, correct = 0;
  for (const FeatureDescriptor* p : a) {
    double best = 1e300, second = 1e300;
    const FeatureDescriptor* bestQ = nullptr;
    for (const FeatureDescriptor* q : b) {
      double d = 0;
      for (int i = 0; i < p->getSize(); ++i) {
        const double t = p->vec[i] - q->vec[i];
        d += t * t;
      }
      if (d < best) {
        second = best;
        best = d;
        bestQ = q;
      } else if (d < second) {
        second = d;
      }
    }
    if (bestQ == nullptr || !(best < 0.64 * second)) continue;
    ++matches;
    const Ellipse m = mapEllipse(ellipseOf(*p, k), hm);
    if (overlaps(m, ellipseOf(*bestQ, k))) ++correct;
  }
  std::printf("  K %.1f: %zu and %zu descriptors, %zu matches, %zu correct (%.1f %%)\n", k,
              a.size(), b.size(), matches, correct, matches ? 100.0 * correct / matches : 0.0);
  regdesc::deleteDescriptors(a);
  regdesc::deleteDescriptors(b);
}

}  // namespace

int main(int argc, char** argv) {
  std::string detector = "hessian-affine", peer, warpName = "default", imagePath;
  int maxRegions = 1000;
  bool describe = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--detector" && i + 1 < argc)
      detector = argv[++i];
    else if (a == "--max" && i + 1 < argc)
      maxRegions = std::atoi(argv[++i]);
    else if (a == "--peer" && i + 1 < argc)
      peer = argv[++i];
    else if (a == "--warp" && i + 1 < argc)
      warpName = argv[++i];
    else if (a == "--no-descriptors")
      describe = false;
    else if (a == "--upsample" || a == "--no-upsample")
      upsample = a == "--upsample";
    else if (a == "--threshold" && i + 1 < argc)
      threshold = std::strtof(argv[++i], nullptr);
    else
      imagePath = a;
  }
  ImageContent one(imagePath.c_str());
  if (one.bufferType == regdesc::BUF_NONE) return 1;
  one.toGRAY();
  one.char2float();
  const int width = static_cast<int>(one.width), height = static_cast<int>(one.height);
  const Homography hm = makeWarp(warpName, width, height);
  ImageContent two;
  warpImage(one, hm, two);

  FeatureList r1, r2;
  if (!detect(one, detector, maxRegions, 1, r1) || !detect(two, detector, maxRegions, 1, r2))
    return 1;
  const Repeatability ours = repeatability(ellipses(r1, 1), ellipses(r2, 1), hm, width, height);
  std::printf("%s, warp %s, at most %d regions\n", detector.c_str(), warpName.c_str(), maxRegions);
  std::printf(
      "  ours: %zu / %zu regions in the common part, %zu correspondences, repeatability %.1f %%\n",
      ours.first, ours.second, ours.correspondences, 100 * ours.rate());
  if (!peer.empty()) {
    const std::string dir = "/tmp";
    const std::string i1 = dir + "/detect_rep_1.pgm", i2 = dir + "/detect_rep_2.pgm";
    const std::string o1 = dir + "/detect_rep_1.regions", o2 = dir + "/detect_rep_2.regions";
    ImageContent c1(&one), c2(&two);
    c1.write(i1.c_str());
    c2.write(i2.c_str());
    std::string method = "vl-" + detector;
    if (detector == "dog") method = "vl-dog";
    for (int k = 0; k < 2; ++k) {
      const std::string cmd = peer + " --method " + method + " --k 1 --max " +
                              std::to_string(maxRegions) + " " + (k == 0 ? i1 : i2) + " " +
                              (k == 0 ? o1 : o2) + " 2>/dev/null";
      if (std::system(cmd.c_str()) != 0) return 1;
    }
    FeatureList p1, p2;
    regdesc::loadFeatures(o1.c_str(), p1, 1);
    regdesc::loadFeatures(o2.c_str(), p2, 1);
    const Repeatability theirs = repeatability(ellipses(p1, 1), ellipses(p2, 1), hm, width, height);
    std::printf(
        "  peer: %zu / %zu regions in the common part, %zu correspondences, repeatability %.1f "
        "%%\n",
        theirs.first, theirs.second, theirs.correspondences, 100 * theirs.rate());
    regdesc::deleteDescriptors(p1);
    regdesc::deleteDescriptors(p2);
  }
  if (describe)
    for (double k : {1.0, 2.0, 3.0, 4.0, 5.0}) matching(one, two, r1, r2, k, hm);
  regdesc::deleteDescriptors(r1);
  regdesc::deleteDescriptors(r2);
  return 0;
}
