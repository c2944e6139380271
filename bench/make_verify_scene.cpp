// Writes a synthetic verification problem of known geometry in the files of the chain:
// DIR/d1 and DIR/d2 (descriptor files whose regions are oriented ellipses, with angle
// files beside them), DIR/m (match k joins record k of both files), DIR/truth (the true
// model, 3 x 3) and DIR/labels (1 for a true match, 0 for an outlier, per match).
//   make_verify_scene [--model homography|fundamental] [--count N] [--outliers P]
//                     [--noise PX] [--seed S] DIR
// Inliers of a homography lie on a plane seen under perspective; those of a fundamental
// matrix on small tilted planes at depths 4 to 8 in front of two cameras. Regions of
// image 1 are ellipses of radius 3 to 12 at random angles; their images carry the local
// affine map (with noise of 0.03 per element and PX pixels, default 0.5, on the centre).
// Outliers are regions of image 2 at random places, shapes and angles. Match distances
// are random with inliers ranked slightly better, as a ratio test leaves them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <regdesc/verification/geometry_model.h>
#include <regdesc/verification/verification_test_util.h>

namespace {

using namespace regdesc;

// E2 = A^-T E1 A^-1 and the rotation between the two normalised discs.
void carry(const double e1[3], const double a[4], double e2[3], double& turn) {
  const double det = a[0] * a[3] - a[1] * a[2];
  const double inv[4] = {a[3] / det, -a[1] / det, -a[2] / det, a[0] / det};
  const double e[4] = {e1[0], e1[1], e1[1], e1[2]};
  const double ei[4] = {e[0] * inv[0] + e[1] * inv[2], e[0] * inv[1] + e[1] * inv[3], e[2] * inv[0] + e[3] * inv[2],
                        e[2] * inv[1] + e[3] * inv[3]};
  e2[0] = inv[0] * ei[0] + inv[2] * ei[2];
  e2[1] = inv[0] * ei[1] + inv[2] * ei[3];
  e2[2] = inv[1] * ei[1] + inv[3] * ei[3];
  auto root = [](const double m[3], double power, double out[4]) {
    const double mean = (m[0] + m[2]) / 2, half = std::hypot((m[0] - m[2]) / 2, m[1]);
    const double t = 0.5 * std::atan2(2 * m[1], m[0] - m[2]), ct = std::cos(t), st = std::sin(t);
    const double pl = std::pow(mean + half, power), ps = std::pow(mean - half, power);
    out[0] = pl * ct * ct + ps * st * st, out[1] = out[2] = (pl - ps) * ct * st, out[3] = pl * st * st + ps * ct * ct;
  };
  double s2[4], s1[4];
  root(e2, 0.5, s2);
  root(e1, -0.5, s1);
  const double c0 = a[0] * s1[0] + a[1] * s1[2], c1 = a[2] * s1[0] + a[3] * s1[2];
  turn = std::atan2(s2[2] * c0 + s2[3] * c1, s2[0] * c0 + s2[1] * c1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string model = "homography", folder;
  std::size_t count = 1000;
  double outliers = 0.5, noise = 0.5;
  std::uint64_t seed = 1;
  for (int k = 1; k < argc; ++k) {
    const std::string word = argv[k];
    if (word == "--model" && k + 1 < argc) model = argv[++k];
    else if (word == "--count" && k + 1 < argc) count = std::strtoul(argv[++k], nullptr, 10);
    else if (word == "--outliers" && k + 1 < argc) outliers = std::atof(argv[++k]);
    else if (word == "--noise" && k + 1 < argc) noise = std::atof(argv[++k]);
    else if (word == "--seed" && k + 1 < argc) seed = std::strtoull(argv[++k], nullptr, 10);
    else folder = word;
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: make_verify_scene [options] DIR\n");
    return 1;
  }
  std::vector<bool> isInlier;
  GeometryModel truth;
  const SceneNoise sceneNoise{noise, 0.03};
  std::vector<Correspondence> scene;
  if (model == "fundamental") {
    scene = stereoScene(count, outliers, sceneNoise, seed, isInlier, truth);
  } else {
    truth = planeHomography();
    scene = homographyScene(truth, count, outliers, sceneNoise, seed, isInlier);
  }
  std::mt19937_64 random(seed + 1000);
  std::uniform_real_distribution<double> radius(3, 12), angle(-3.14159, 3.14159), elongation(0.6, 1.0);
  std::ofstream d1(folder + "/d1"), d2(folder + "/d2"), a1(folder + "/d1.angle"), a2(folder + "/d2.angle"),
      m(folder + "/m"), labels(folder + "/labels"), model_file(folder + "/truth");
  d1.precision(9), d2.precision(9), a1.precision(9), a2.precision(9);
  d1 << "2\n" << count << "\n";
  d2 << "2\n" << count << "\n";
  m << count << "\n";
  for (std::size_t k = 0; k < scene.size(); ++k) {
    const Correspondence& c = scene[k];
    // An ellipse of semi-axes r and r * q at angle t: E = R diag(1/r^2, 1/(rq)^2) R^T.
    const double r = radius(random), q = elongation(random), t = angle(random), theta = angle(random);
    const double l1 = 1 / (r * r), l2 = 1 / (r * q * r * q), ct = std::cos(t), st = std::sin(t);
    const double e1[3] = {l1 * ct * ct + l2 * st * st, (l1 - l2) * ct * st, l1 * st * st + l2 * ct * ct};
    const double map[4] = {c.a11, c.a12, c.a21, c.a22};
    double e2[3], turn = 0;
    carry(e1, map, e2, turn);
    if (!(map[0] * map[3] - map[1] * map[2] > 0)) e2[0] = e1[0], e2[1] = e1[1], e2[2] = e1[2];
    d1 << c.x1 << " " << c.y1 << " " << e1[0] << " " << e1[1] << " " << e1[2] << " " << k % 256 << " 0\n";
    d2 << c.x2 << " " << c.y2 << " " << e2[0] << " " << e2[1] << " " << e2[2] << " " << k % 256 << " 1\n";
    a1 << theta << " " << r << "\n";
    a2 << theta + turn << " " << r << "\n";
    m << k << " " << k << " " << c.order << " 1\n";
    labels << (isInlier[k] ? 1 : 0) << "\n";
  }
  model_file << formatModel(truth);
  return 0;
}
