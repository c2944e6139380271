#include <regdesc/detectors/detect_regions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include <regdesc/detectors/detector_test_util.h>
#include <regdesc/features/ellipse.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {
namespace {

using test::Blob;

constexpr double pi = 3.14159265358979323846;

const std::string photograph = std::string(REGDESC_SOURCE_DIR) + "/examples/chelsea.png";

// Owns the records of a detection.
struct Regions {
  FeatureList list;
  ~Regions() { deleteDescriptors(list); }
};

DetectorOptions optionsFor(const std::string& name, float radius = 1.0f) {
  DetectorOptions o;
  o.name = name;
  o.radius = radius;
  return o;
}

// Semi-axes (a >= b) and direction of a (radians, modulo pi) of the ellipse s A u.
struct Axes {
  double a, b, angle;
};

Axes ellipseAxes(const FeatureDescriptor& r) {
  // A is symmetric: its eigenvalues are the semi-axes over s.
  const double m11 = r.getMi11(), m12 = r.getMi12(), m22 = r.getMi22();
  const double half = 0.5 * (m11 + m22),
               d = std::sqrt(0.25 * (m11 - m22) * (m11 - m22) + m12 * m12);
  Axes axes{r.getScale() * (half + d), r.getScale() * (half - d),
            0.5 * std::atan2(2 * m12, m11 - m22)};
  return axes;
}

// Axes of a blob's one-standard-deviation ellipse.
Axes blobAxes(const Blob& b) {
  const double half = 0.5 * (b.cxx + b.cyy);
  const double d = std::sqrt(0.25 * (b.cxx - b.cyy) * (b.cxx - b.cyy) + b.cxy * b.cxy);
  return {std::sqrt(half + d), std::sqrt(half - d), 0.5 * std::atan2(2 * b.cxy, b.cxx - b.cyy)};
}

double angleDifference(double a, double b) {
  double d = std::fmod(std::fabs(a - b), pi);
  return std::min(d, pi - d);
}

// A single round blob of scale sigma is found once, at its centre, with characteristic
// scale sigma. Tolerances: 0.3 pixel for the centre (sub-pixel fit of a sampled
// measure) and 10 % for the scale (three levels per octave, quadratic fit over levels,
// recursive-filter approximation of the Gaussian).
TEST(DetectRegions, RoundBlobGivesOneRegionAtItsCentreAndScale) {
  struct Case {
    const char* detector;
    unsigned kind;
  };
  const Case cases[] = {{"hessian-laplace", region_kind_hessian},
                        {"hessian-affine", region_kind_hessian},
                        {"harris-hessian", region_kind_harris_hessian},
                        {"dog", 0}};
  for (const double sigma : {3.0, 5.0, 9.0}) {
    for (const double amplitude : {120.0, -120.0}) {
      ImageContent image;
      const double cx = 70.3, cy = 66.6;
      test::renderBlobs(image, 140, 130, 128 - amplitude / 2,
                        {test::roundBlob(cx, cy, sigma, amplitude)});
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.detector) + " sigma " + std::to_string(sigma) + " amplitude " +
                     std::to_string(amplitude));
        Regions found;
        std::string error;
        ASSERT_TRUE(detectRegions(image, optionsFor(c.detector), found.list, error)) << error;
        // The union finds the blob with each of its two measures.
        const std::size_t most = c.kind == region_kind_harris_hessian ? 2 : 1;
        ASSERT_GE(found.list.size(), 1u);
        ASSERT_LE(found.list.size(), most);
        for (const FeatureDescriptor* r : found.list) {
          EXPECT_NEAR(r->getX(), cx, 0.3);
          EXPECT_NEAR(r->getY(), cy, 0.3);
          EXPECT_NEAR(r->getScale(), sigma, 0.1 * sigma);
          EXPECT_EQ(r->getType(), static_cast<float>(c.kind));
          EXPECT_EQ(r->getExtr(), amplitude > 0 ? 1.0f : -1.0f);
          const Axes axes = ellipseAxes(*r);
          EXPECT_NEAR(axes.a / axes.b, 1.0, 0.1);
        }
      }
    }
  }
}

// Blobs somewhat finer than the base blur of the scale space (1.6 pixels) are found at
// their scale with or without the enlarged image (their scale extrapolated below the
// finest level); much finer ones (below 0.8 pixels) only on the enlarged image; larger
// blobs are found the same with or without it. The same holds for the Harris measure,
// whose scale is extrapolated the same way when the Laplacian falls through the finest
// level. Every scale-space detector enlarges the image unless told not to; so a Hessian
// blob of 0.6 pixels is found by default, and a difference-of-Gaussians blob of one
// pixel only so.
TEST(DetectRegions, UpsampleFindsBlobsBelowTheBaseBlur) {
  struct Case {
    const char* detector;
    double sigma;
    std::optional<bool> upsample;
    bool foundAtScale;
  };
  const Case cases[] = {{"hessian-laplace", 0.6, false, false},
                        {"hessian-laplace", 0.6, std::nullopt, true},
                        {"hessian-laplace", 0.6, true, true},
                        {"hessian-laplace", 1.2, false, true},
                        {"hessian-laplace", 1.2, true, true},
                        {"hessian-laplace", 6.0, false, true},
                        {"hessian-laplace", 6.0, true, true},
                        {"harris-laplace", 1.2, false, true},
                        {"harris-laplace", 6.0, false, true},
                        {"harris-laplace", 1.2, std::nullopt, true},
                        {"harris-laplace", 6.0, std::nullopt, true},
                        {"dog", 1.0, std::nullopt, true},
                        {"dog", 1.0, false, false},
                        {"dog", 6.0, std::nullopt, true},
                        {"dog", 6.0, false, true}};
  for (const Case& c : cases) {
    const bool upsample = c.upsample.value_or(defaultDetectorUpsample(c.detector));
    SCOPED_TRACE(std::string(c.detector) + " sigma " + std::to_string(c.sigma) +
                 (upsample ? " upsampled" : ""));
    ImageContent image;
    const double cx = 40.4, cy = 37.8;
    test::renderBlobs(image, 80, 76, 30, {test::roundBlob(cx, cy, c.sigma, 150)});
    DetectorOptions o = optionsFor(c.detector);
    o.upsample = c.upsample;
    Regions found;
    std::string error;
    ASSERT_TRUE(detectRegions(image, o, found.list, error)) << error;
    // The enlarged image interpolates linearly between samples, which widens a blob by
    // the spread of that triangle kernel, 1 / sqrt(6) pixels.
    const double seen = upsample ? std::hypot(c.sigma, 1 / std::sqrt(6.0)) : c.sigma;
    bool atScale = false;
    for (const FeatureDescriptor* r : found.list)
      atScale = atScale || (std::hypot(r->getX() - cx, r->getY() - cy) < 0.3 &&
                            std::fabs(r->getScale() - seen) < 0.1 * seen);
    EXPECT_EQ(atScale, c.foundAtScale);
    if (c.foundAtScale) {
      EXPECT_EQ(found.list.size(), 1u);
    }
  }
}

// An elongated blob gives an ellipse of the blob's shape: axis ratio within 10 %,
// direction within 5 degrees, and the geometric mean of the axes within 15 % of the
// blob's. (The Harris measure peaks off the centre of an elongated blob, at its ends,
// so Harris-affine is checked on a photograph below instead.)
TEST(DetectRegions, ElongatedBlobGivesEllipseOfItsShape) {
  struct Case {
    double a, b, angleDegrees;
  };
  const Case cases[] = {{8, 4, 30}, {6, 3, -70}, {10, 4, 0}, {5, 4, 100}};
  for (const char* detector : {"hessian-affine"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(detector) + " axes " + std::to_string(c.a) + " " +
                   std::to_string(c.b) + " angle " + std::to_string(c.angleDegrees));
      const Blob blob = test::ellipticalBlob(80.4, 75.7, c.a, c.b, c.angleDegrees * pi / 180, 140);
      ImageContent image;
      test::renderBlobs(image, 160, 150, 60, {blob});
      Regions found;
      std::string error;
      ASSERT_TRUE(detectRegions(image, optionsFor(detector), found.list, error)) << error;
      ASSERT_GE(found.list.size(), 1u);
      const FeatureDescriptor& r = *found.list[0];
      EXPECT_NEAR(r.getX(), blob.x, 0.5);
      EXPECT_NEAR(r.getY(), blob.y, 0.5);
      const Axes got = ellipseAxes(r), want = blobAxes(blob);
      EXPECT_NEAR(got.a / got.b, want.a / want.b, 0.1 * want.a / want.b);
      if (want.a / want.b > 1.1) {
        EXPECT_LT(angleDifference(got.angle, want.angle), 5 * pi / 180);
      }
      EXPECT_NEAR(std::sqrt(got.a * got.b), std::sqrt(want.a * want.b),
                  0.15 * std::sqrt(want.a * want.b));
    }
  }
}

// Blobs seen through an affine map (rotation, anisotropic scaling and shear) give the
// mapped regions: every region of the first image, mapped, has a region of the second
// image at its mapped centre (within 1 pixel) with the mapped shape (axis ratio within
// 15 %, direction within 8 degrees, mean axis within 15 %).
TEST(DetectRegions, AffineMappedPatternGivesMappedRegions) {
  const std::vector<Blob> pattern = {
      test::roundBlob(50, 50, 4, 120), test::ellipticalBlob(110, 55, 7, 4, 0.5, -100),
      test::roundBlob(70, 110, 6, -110), test::ellipticalBlob(130, 120, 5, 3, -1.0, 130),
      test::roundBlob(160, 70, 3, 100)};
  // Rotation by 25 degrees of diag(1.3, 0.9), then a shear of 0.2.
  const double angle = 25 * pi / 180, c = std::cos(angle), s = std::sin(angle);
  const double rs[4] = {1.3 * c, -0.9 * s, 1.3 * s, 0.9 * c};
  const double m[4] = {rs[0] + 0.2 * rs[2], rs[1] + 0.2 * rs[3], rs[2], rs[3]};
  const double tx = 40, ty = 10;
  std::vector<Blob> mapped;
  for (const Blob& b : pattern) mapped.push_back(test::mapBlob(b, m, tx, ty));
  ImageContent first, second;
  test::renderBlobs(first, 210, 170, 128, pattern);
  test::renderBlobs(second, 320, 260, 128, mapped);
  Regions one, two;
  std::string error;
  ASSERT_TRUE(detectRegions(first, optionsFor("hessian-affine"), one.list, error)) << error;
  ASSERT_TRUE(detectRegions(second, optionsFor("hessian-affine"), two.list, error)) << error;
  ASSERT_EQ(one.list.size(), pattern.size());
  ASSERT_EQ(two.list.size(), pattern.size());
  for (const FeatureDescriptor* r : one.list) {
    // The region as a blob of covariance (s A)^2, mapped.
    const double s = r->getScale();
    const double a11 = r->getMi11(), a12 = r->getMi12(), a22 = r->getMi22();
    const Blob asBlob{r->getX(),
                      r->getY(),
                      s * s * (a11 * a11 + a12 * a12),
                      s * s * (a11 * a12 + a12 * a22),
                      s * s * (a12 * a12 + a22 * a22),
                      1};
    const Blob want = test::mapBlob(asBlob, m, tx, ty);
    SCOPED_TRACE("region at " + std::to_string(r->getX()) + " " + std::to_string(r->getY()));
    const FeatureDescriptor* match = nullptr;
    for (const FeatureDescriptor* q : two.list)
      if (std::hypot(q->getX() - want.x, q->getY() - want.y) < 1.0) match = q;
    ASSERT_NE(match, nullptr);
    const Axes got = ellipseAxes(*match), expected = blobAxes(want);
    EXPECT_NEAR(got.a / got.b, expected.a / expected.b, 0.15 * expected.a / expected.b);
    if (expected.a / expected.b > 1.15) {
      EXPECT_LT(angleDifference(got.angle, expected.angle), 8 * pi / 180);
    }
    EXPECT_NEAR(std::sqrt(got.a * got.b), std::sqrt(expected.a * expected.b),
                0.15 * std::sqrt(expected.a * expected.b));
  }
}

test::TestEllipse regionEllipse(const FeatureDescriptor& r) {
  test::TestEllipse e{r.getX(), r.getY(), 0, 0, 0};
  scaleShapeToEllipse(r.getScale(), r.getMi11(), r.getMi12(), r.getMi21(), r.getMi22(), e.a, e.b,
                      e.c);
  return e;
}

// A photograph and its image under an affine map (rotation, unequal scaling, shear;
// bilinear resampling) give corresponding regions: of the regions of the first image
// whose mapped ellipse lies inside the second, at least `share` have a region of the
// second image within an overlap error of 40 %.
TEST(DetectRegions, AffineMappedPhotographGivesCorrespondingRegions) {
  ImageContent colour(photograph.c_str());
  colour.toGRAY();
  colour.char2float();
  // Output sample (c, r) reads the source at centre + S ((c, r) - half): S maps the
  // second image to the first; the regions map the other way, by S^-1.
  const double angle = 20 * pi / 180;
  const double sm[4] = {std::cos(angle) / 1.1, -std::sin(angle) * 0.8, std::sin(angle) / 1.1,
                        std::cos(angle) * 0.8};
  // An even side leaves its last column or row unsampled: cleared here.
  ImageContent warped(340, 460, "float", 0.0f);
  warped.interpolate(&colour, colour.width / 2.0f, colour.height / 2.0f, static_cast<float>(sm[0]),
                     static_cast<float>(sm[1]), static_cast<float>(sm[2]),
                     static_cast<float>(sm[3]));
  const double det = sm[0] * sm[3] - sm[1] * sm[2];
  const double m[4] = {sm[3] / det, -sm[1] / det, -sm[2] / det, sm[0] / det};
  const double hx = (warped.width - 1) / 2, hy = (warped.height - 1) / 2;  // integer halves
  const double tx = hx - (m[0] * colour.width / 2.0 + m[1] * colour.height / 2.0);
  const double ty = hy - (m[2] * colour.width / 2.0 + m[3] * colour.height / 2.0);
  struct Case {
    const char* detector;
    double share;
  };
  for (const Case& c : {Case{"hessian-affine", 0.65}, Case{"harris-affine", 0.5}}) {
    SCOPED_TRACE(c.detector);
    Regions one, two;
    std::string error;
    ASSERT_TRUE(detectRegions(colour, optionsFor(c.detector), one.list, error)) << error;
    ASSERT_TRUE(detectRegions(warped, optionsFor(c.detector), two.list, error)) << error;
    std::size_t inside = 0, found = 0;
    for (const FeatureDescriptor* r : one.list) {
      const test::TestEllipse e = test::mapRegion(regionEllipse(*r), m, tx, ty);
      const double d = e.a * e.c - e.b * e.b;
      const double ex = std::sqrt(e.c / d), ey = std::sqrt(e.a / d);
      if (e.x - ex < 0 || e.y - ey < 0 || e.x + ex > warped.width - 1 ||
          e.y + ey > warped.height - 1)
        continue;
      ++inside;
      for (const FeatureDescriptor* q : two.list) {
        if (std::hypot(q->getX() - e.x, q->getY() - e.y) > 2 * (ex + ey)) continue;
        if (test::overlapError(e, regionEllipse(*q)) < 0.4) {
          ++found;
          break;
        }
      }
    }
    ASSERT_GT(inside, 40u);
    EXPECT_GE(static_cast<double>(found) / inside, c.share) << found << " of " << inside;
  }
}

// A photograph and a perspective view of it (turned, zoomed and tilted by a homography
// H, bilinear resampling, black outside) give corresponding regions: of the
// Hessian-affine regions of the first image whose ellipse, mapped by H's local affine
// map at its centre, lies inside the view, at least `share` have a region of the view
// within an overlap error of 40 %. The shares sit two points below what the detector
// reaches at the image's own resolution (0.81, 0.81, 0.71; differentiating at 0.75
// characteristic scales in the shape adaptation instead of 0.4 gave 0.78, 0.77 and
// 0.66) and at its default, on the enlarged image (0.72, 0.70, 0.61): the enlarged
// image adds regions finer than the base blur, which a bilinear copy of one photograph
// repeats less often, while on real view pairs they double the correct matches.
TEST(DetectRegions, PerspectiveViewOfPhotographGivesCorrespondingRegions) {
  ImageContent photo(photograph.c_str());
  photo.toGRAY();
  photo.char2float();
  const double cx = photo.width / 2.0, cy = photo.height / 2.0;
  struct Case {
    const char* name;
    double degrees, zoom, tilt;  // tilt: perspective term along x, per pixel
    std::optional<bool> upsample;
    double share;
  };
  const Case cases[] = {{"turn_zoom", 20, 1.2, 0.0, false, 0.79},
                        {"mild_tilt", 20, 1.2, 0.0002, false, 0.79},
                        {"strong_tilt", 10, 1.1, 0.0008, false, 0.69},
                        {"turn_zoom default", 20, 1.2, 0.0, std::nullopt, 0.70},
                        {"mild_tilt default", 20, 1.2, 0.0002, std::nullopt, 0.68},
                        {"strong_tilt default", 10, 1.1, 0.0008, std::nullopt, 0.59}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetectorOptions options = optionsFor("hessian-affine");
    options.upsample = c.upsample;
    // p -> (R (p - centre) + centre) / (1 + tilt (x - cx)), as a 3 x 3 matrix.
    const double co = std::cos(c.degrees * pi / 180) * c.zoom;
    const double si = std::sin(c.degrees * pi / 180) * c.zoom;
    const double h[9] = {co,     -si, cx - co * cx + si * cy,  // row 1
                         si,     co,  cy - si * cx - co * cy,  // row 2
                         c.tilt, 0,   1 - c.tilt * cx};
    // H^-1 by the adjugate (its scale does not matter).
    const double g[9] = {h[4] * h[8] - h[5] * h[7], h[2] * h[7] - h[1] * h[8],
                         h[1] * h[5] - h[2] * h[4], h[5] * h[6] - h[3] * h[8],
                         h[0] * h[8] - h[2] * h[6], h[2] * h[3] - h[0] * h[5],
                         h[3] * h[7] - h[4] * h[6], h[1] * h[6] - h[0] * h[7],
                         h[0] * h[4] - h[1] * h[3]};
    ImageContent view;
    view.initFloat(photo.height, photo.width);
    for (unsigned r = 0; r < view.height; ++r)
      for (unsigned col = 0; col < view.width; ++col) {
        const double w = g[6] * col + g[7] * r + g[8];
        const double x = (g[0] * col + g[1] * r + g[2]) / w;
        const double y = (g[3] * col + g[4] * r + g[5]) / w;
        view.floatGray[r][col] =
            (x < 0 || y < 0 || x > photo.width - 1 || y > photo.height - 1)
                ? 0.0f
                : photo.getValue(static_cast<float>(x), static_cast<float>(y));
      }
    Regions one, two;
    std::string error;
    ASSERT_TRUE(detectRegions(photo, options, one.list, error)) << error;
    ASSERT_TRUE(detectRegions(view, options, two.list, error)) << error;
    std::size_t inside = 0, found = 0;
    for (const FeatureDescriptor* r : one.list) {
      // Local affine map of H at the region's centre: Jacobian J, and t = H(p) - J p.
      const double px = r->getX(), py = r->getY();
      const double w = h[6] * px + h[7] * py + h[8];
      const double u = (h[0] * px + h[1] * py + h[2]) / w;
      const double v = (h[3] * px + h[4] * py + h[5]) / w;
      const double j[4] = {(h[0] - u * h[6]) / w, (h[1] - u * h[7]) / w, (h[3] - v * h[6]) / w,
                           (h[4] - v * h[7]) / w};
      const test::TestEllipse e = test::mapRegion(regionEllipse(*r), j, u - j[0] * px - j[1] * py,
                                                  v - j[2] * px - j[3] * py);
      const double d = e.a * e.c - e.b * e.b;
      const double ex = std::sqrt(e.c / d), ey = std::sqrt(e.a / d);
      if (e.x - ex < 0 || e.y - ey < 0 || e.x + ex > view.width - 1 || e.y + ey > view.height - 1)
        continue;
      ++inside;
      for (const FeatureDescriptor* q : two.list) {
        if (std::hypot(q->getX() - e.x, q->getY() - e.y) > 2 * (ex + ey)) continue;
        if (test::overlapError(e, regionEllipse(*q)) < 0.4) {
          ++found;
          break;
        }
      }
    }
    ASSERT_GT(inside, 40u);
    EXPECT_GE(static_cast<double>(found) / inside, c.share) << found << " of " << inside;
  }
}

// Images without blobs or corners give no region: a constant image, linear ramps along
// x, y and a diagonal (second differences vanish), and a ramp with a constant offset.
TEST(DetectRegions, FlatAndRampImagesGiveNoRegion) {
  struct Case {
    const char* name;
    float base, dx, dy;
  };
  const Case cases[] = {{"flat", 100, 0, 0},
                        {"ramp_x", 10, 1.5f, 0},
                        {"ramp_y", 20, 0, 1.2f},
                        {"ramp_diagonal", 0, 0.7f, 0.9f}};
  for (const Case& c : cases) {
    ImageContent image(96, 120, "float");
    for (unsigned r = 0; r < image.height; ++r)
      for (unsigned col = 0; col < image.width; ++col)
        image.floatGray[r][col] = c.base + c.dx * col + c.dy * r;
    for (const std::string& name : detectorNames()) {
      if (name == "dense") continue;
      SCOPED_TRACE(std::string(c.name) + " " + name);
      Regions found;
      std::string error;
      ASSERT_TRUE(detectRegions(image, optionsFor(name), found.list, error)) << error;
      EXPECT_EQ(found.list.size(), 0u);
    }
  }
}

TEST(DetectRegions, DenseGridCountsAndPlacesCircles) {
  struct Case {
    const char* name;
    unsigned width, height;
    float step;
    std::vector<float> scales;
    int maxRegions;
    std::size_t expected;
    float firstX, firstY;
  };
  const Case cases[] = {{"exact_fit", 64, 32, 8, {2}, 0, 8 * 4, 3.5f, 3.5f},
                        {"two_scales", 64, 32, 8, {4, 2}, 0, 8 * 4 * 2, 3.5f, 3.5f},
                        {"ragged", 70, 35, 8, {2}, 0, 8 * 4, 6.5f, 5.0f},
                        {"step_above_side", 10, 40, 16, {2}, 0, 0, 0, 0},
                        {"capped", 64, 32, 8, {2, 3}, 5, 5, 3.5f, 3.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent image(c.height, c.width, "float", 7.0f);
    DetectorOptions o = optionsFor("dense", 2.0f);
    o.denseStep = c.step;
    o.denseScales = c.scales;
    o.maxRegions = c.maxRegions;
    Regions found;
    std::string error;
    ASSERT_TRUE(detectRegions(image, o, found.list, error)) << error;
    ASSERT_EQ(found.list.size(), c.expected);
    if (c.expected == 0) continue;
    const FeatureDescriptor& first = *found.list[0];
    EXPECT_EQ(first.getX(), c.firstX);
    EXPECT_EQ(first.getY(), c.firstY);
    // Smallest scale first at each centre; radius 2 doubles it.
    float smallest = c.scales[0];
    for (float s : c.scales) smallest = std::min(smallest, s);
    EXPECT_EQ(first.getScale(), 2.0f * smallest);
    EXPECT_EQ(first.getMi11(), 1.0f);
    EXPECT_EQ(first.getMi12(), 0.0f);
    // Row by row: y never decreases; x increases within a row.
    for (std::size_t i = 1; i < found.list.size(); ++i) {
      const FeatureDescriptor& p = *found.list[i - 1];
      const FeatureDescriptor& q = *found.list[i];
      ASSERT_TRUE(q.getY() > p.getY() || (q.getY() == p.getY() && q.getX() >= p.getX()));
    }
  }
}

// Every slot of every record, in order.
std::vector<float> allSlots(const FeatureList& list) {
  std::vector<float> slots;
  for (const FeatureDescriptor* r : list)
    slots.insert(slots.end(), r->par, r->par + feature_slot_count);
  return slots;
}

// One, two and three threads, and every vector level, give the same records in the
// same order.
TEST(DetectRegions, ThreadCountsAndVectorLevelsGiveIdenticalRecords) {
  ImageContent image(photograph.c_str());
  ASSERT_NE(image.bufferType, static_cast<unsigned>(BUF_NONE));
  for (const std::string& name : detectorNames()) {
    SCOPED_TRACE(name);
    std::vector<float> reference;
    for (const int threads : {1, 2, 3}) {
      DetectorOptions o = optionsFor(name, 3.0f);
      o.threads = threads;
      Regions found;
      std::string error;
      ASSERT_TRUE(detectRegions(image, o, found.list, error)) << error;
      if (threads == 1) {
        reference = allSlots(found.list);
        EXPECT_GT(found.list.size(), 50u);
      } else {
        EXPECT_EQ(allSlots(found.list), reference) << threads << " threads";
      }
    }
    for (const SimdLevel level : {SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2}) {
      capSimdLevel(level);
      DetectorOptions o = optionsFor(name, 3.0f);
      o.threads = 2;
      Regions found;
      std::string error;
      const bool ok = detectRegions(image, o, found.list, error);
      capSimdLevel(SimdLevel::avx512);
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(allSlots(found.list), reference) << "vector level " << static_cast<int>(level);
    }
  }
}

// Records come strongest first, and a cap keeps exactly the first regions of the
// uncapped list; region records are finite with a symmetric shape of determinant 1.
TEST(DetectRegions, CapKeepsTheStrongestAndRecordsAreWellFormed) {
  ImageContent image(photograph.c_str());
  for (const char* name : {"hessian-affine", "harris-hessian", "dog"}) {
    SCOPED_TRACE(name);
    Regions all, capped;
    std::string error;
    ASSERT_TRUE(detectRegions(image, optionsFor(name, 3.0f), all.list, error)) << error;
    DetectorOptions o = optionsFor(name, 3.0f);
    o.maxRegions = 25;
    ASSERT_TRUE(detectRegions(image, o, capped.list, error)) << error;
    ASSERT_EQ(capped.list.size(), 25u);
    FeatureList prefix(all.list.begin(), all.list.begin() + 25);
    EXPECT_EQ(allSlots(capped.list), allSlots(prefix));
    for (const FeatureDescriptor* r : all.list) {
      for (int i = 0; i < feature_slot_count; ++i) ASSERT_TRUE(std::isfinite(r->par[i]));
      EXPECT_EQ(r->getMi12(), r->getMi21());
      EXPECT_NEAR(r->getMi11() * r->getMi22() - r->getMi12() * r->getMi21(), 1.0, 1e-5);
      EXPECT_EQ(r->getAngle(), angle_unset);
      EXPECT_TRUE(r->getExtr() == 1.0f || r->getExtr() == -1.0f);
    }
  }
}

// The written ellipse is radius times the characteristic scale: radius 2 doubles the
// scale of every record of radius 1 and changes nothing else.
TEST(DetectRegions, RadiusScalesTheRecordsOnly) {
  ImageContent image(photograph.c_str());
  Regions one, two;
  std::string error;
  ASSERT_TRUE(detectRegions(image, optionsFor("hessian-affine", 1.0f), one.list, error)) << error;
  ASSERT_TRUE(detectRegions(image, optionsFor("hessian-affine", 2.0f), two.list, error)) << error;
  ASSERT_EQ(one.list.size(), two.list.size());
  for (std::size_t i = 0; i < one.list.size(); ++i) {
    for (int k = 0; k < feature_slot_count; ++k) {
      if (k == SLOT_S) continue;
      ASSERT_EQ(one.list[i]->par[k], two.list[i]->par[k]);
    }
    ASSERT_EQ(2.0f * one.list[i]->getScale(), two.list[i]->getScale());
  }
}

// Colour becomes grey as the tool makes it: the truncated mean of the three planes.
// An 8-bit colour image gives the records of its grey version as floats, and a grey
// 8-bit image those of the same samples as floats.
TEST(DetectRegions, ColourAndByteImagesGiveTheRecordsOfTheirGreyLevels) {
  ImageContent colour(photograph.c_str());
  ASSERT_EQ(colour.bufferType, static_cast<unsigned>(BUF_3UCHAR));
  ImageContent grey(colour.height, colour.width, "float");
  ImageContent bytes(colour.height, colour.width, "uchar");
  for (unsigned i = 0; i < colour.size; ++i) {
    const int sum = colour.ucharRed[0][i] + colour.ucharGreen[0][i] + colour.ucharBlue[0][i];
    grey.floatGray[0][i] = static_cast<float>(sum / 3);
    bytes.ucharGray[0][i] = static_cast<unsigned char>(sum / 3);
  }
  Regions fromColour, fromGrey, fromBytes;
  std::string error;
  ASSERT_TRUE(detectRegions(colour, optionsFor("dog"), fromColour.list, error)) << error;
  ASSERT_TRUE(detectRegions(grey, optionsFor("dog"), fromGrey.list, error)) << error;
  ASSERT_TRUE(detectRegions(bytes, optionsFor("dog"), fromBytes.list, error)) << error;
  EXPECT_FALSE(fromGrey.list.empty());
  EXPECT_EQ(allSlots(fromColour.list), allSlots(fromGrey.list));
  EXPECT_EQ(allSlots(fromBytes.list), allSlots(fromGrey.list));
}

// An image too small for one octave, even enlarged (7 rows give 13), has no regions;
// that is not an error.
TEST(DetectRegions, TinyImageGivesNoRegion) {
  ImageContent tiny(7, 200, "float", 3.0f);
  tiny.floatGray[3][100] = 250;
  Regions found;
  std::string error;
  EXPECT_TRUE(detectRegions(tiny, optionsFor("hessian-affine"), found.list, error)) << error;
  EXPECT_TRUE(found.list.empty());
}

TEST(DetectRegions, BadOptionsAndImagesGiveErrorsAndNoRecords) {
  ImageContent good(40, 40, "float", 10.0f);
  ImageContent empty;
  ImageContent nonFinite(40, 40, "float", 10.0f);
  nonFinite.floatGray[20][21] = std::nanf("");
  struct Case {
    const char* name;
    const ImageContent* image;
    DetectorOptions options;
    const char* expected;
  };
  auto with = [](auto change) {
    DetectorOptions o;
    change(o);
    return o;
  };
  const Case cases[] = {
      {"unknown_name", &good, with([](DetectorOptions& o) { o.name = "Hessian-Affine"; }),
       "unknown detector: Hessian-Affine"},
      {"zero_radius", &good, with([](DetectorOptions& o) { o.radius = 0; }), "region radius"},
      {"nan_radius", &good, with([](DetectorOptions& o) { o.radius = std::nanf(""); }),
       "region radius"},
      {"negative_threshold", &good, with([](DetectorOptions& o) { o.threshold = -1; }),
       "detector threshold"},
      {"infinite_threshold", &good,
       with([](DetectorOptions& o) { o.threshold = std::numeric_limits<float>::infinity(); }),
       "detector threshold"},
      {"negative_cap", &good, with([](DetectorOptions& o) { o.maxRegions = -1; }),
       "maximum region count"},
      {"negative_threads", &good, with([](DetectorOptions& o) { o.threads = -2; }), "thread count"},
      {"dense_zero_step", &good, with([](DetectorOptions& o) {
         o.name = "dense";
         o.denseStep = 0;
       }),
       "dense step"},
      {"dense_no_scale", &good, with([](DetectorOptions& o) {
         o.name = "dense";
         o.denseScales.clear();
       }),
       "dense grid needs at least one scale"},
      {"dense_negative_scale", &good, with([](DetectorOptions& o) {
         o.name = "dense";
         o.denseScales = {2, -1};
       }),
       "dense scale"},
      {"empty_image", &empty, DetectorOptions{}, "image has no samples"},
      {"non_finite_sample", &nonFinite, DetectorOptions{}, "image has non-finite samples"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeatureList list;
    std::string error;
    EXPECT_FALSE(detectRegions(*c.image, c.options, list, error));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace regdesc
