// Makes a second view of a photograph under a known homography, for showing the
// evaluation: the image is warped by H (image 1 -> image 2) with bilinear sampling
// through H^-1, and H is written as a 3 x 3 text file.
//   make_viewpoint_pair IMAGE OUT_IMAGE OUT_H [--view ANGLE_DEGREES SCALE TILT]
//                       [--regions IN OUT]
// The view turns by ANGLE_DEGREES (default 12) about the image centre, scales by SCALE
// (default 0.85) and tilts the plane: TILT (default 4e-4) is the perspective term along
// the x axis. Pixels that come from outside the photograph are black; a colour
// photograph gives a colour view. --regions also
// carries the regions of IN (common text format, image 1) into image 2 (affine
// approximation of H at each centre) and writes those whose centre lands inside
// image 2 to OUT: the regions a perfect detector would find again.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <regdesc/evaluation/homography.h>
#include <regdesc/evaluation/region_set.h>
#include <regdesc/image/image_content.h>

namespace {

using regdesc::Homography;

constexpr double default_angle = 12;
constexpr double default_scale = 0.85;
constexpr double default_tilt = 4e-4;

// Rotation and scale about the centre (cx, cy), then the tilt, normalised so that the
// centre stays in place.
Homography viewpoint(double cx, double cy, double degrees, double scale, double tilt) {
  const double t = degrees * std::numbers::pi / 180;
  const double c = scale * std::cos(t), s = scale * std::sin(t);
  // A = T(c) * R * T(-c): x' = c (x - cx) - s (y - cy) + cx.
  const double a[3][3] = {{c, -s, cx - c * cx + s * cy}, {s, c, cy - s * cx - c * cy}, {0, 0, 1}};
  // P = T(c) * [1 0 0; 0 1 0; tilt 0 1] * T(-c), tilting about the centre.
  const double p[3][3] = {{1 + tilt * cx, 0, -cx * tilt * cx},
                          {tilt * cy, 1, -tilt * cy * cx},
                          {tilt, 0, 1 - tilt * cx}};
  Homography h;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      double sum = 0;
      for (int m = 0; m < 3; ++m) sum += p[r][m] * a[m][k];
      h.h[r][k] = sum;
    }
  const double last = h.h[2][2];
  for (auto& row : h.h)
    for (double& v : row) v /= last;
  return h;
}

}  // namespace

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: make_viewpoint_pair IMAGE OUT_IMAGE OUT_H [--view ANGLE_DEGREES SCALE "
               "TILT] [--regions IN OUT]\n");
  return 1;
}

// Writes the regions of in, mapped by h, whose centre lies inside width x height.
bool writeMappedRegions(const char* in, const char* out, const Homography& h, unsigned width,
                        unsigned height) {
  regdesc::RegionSet set;
  std::string error;
  if (!regdesc::readRegionFile(in, set, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::string lines;
  std::size_t count = 0;
  char line[160];
  for (const regdesc::EllipseRegion& region : set.regions) {
    regdesc::EllipseRegion mapped;
    if (!regdesc::mapEllipse(h, region, mapped)) continue;
    if (mapped.x < 0 || mapped.y < 0 || mapped.x > width - 1.0 || mapped.y > height - 1.0) continue;
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g\n", mapped.x, mapped.y, mapped.a,
                  mapped.b, mapped.c);
    lines += line;
    ++count;
  }
  std::ofstream file(out);
  file << "1.0\n" << count << "\n" << lines;
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", out);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  double angle = default_angle, scale = default_scale, tilt = default_tilt;
  const char* regionsIn = nullptr;
  const char* regionsOut = nullptr;
  for (int k = 4; k < argc; ++k) {
    const std::string option = argv[k];
    if (option == "--view" && k + 3 < argc) {
      angle = std::atof(argv[k + 1]);
      scale = std::atof(argv[k + 2]);
      tilt = std::atof(argv[k + 3]);
      k += 3;
    } else if (option == "--regions" && k + 2 < argc) {
      regionsIn = argv[k + 1];
      regionsOut = argv[k + 2];
      k += 2;
    } else {
      return usage();
    }
  }
  regdesc::ImageContent image(argv[1]);
  if (image.bufferType == regdesc::BUF_NONE) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const Homography h = viewpoint(image.width / 2.0, image.height / 2.0, angle, scale, tilt);
  Homography inverse;
  if (!regdesc::invertHomography(h, inverse)) {
    std::fprintf(stderr, "the viewpoint's homography is singular\n");
    return 1;
  }
  // Each channel is warped as a float plane: grey images once, colour images three
  // times, and stored back in the input's kind.
  const bool colour = image.bufferType == regdesc::BUF_3UCHAR;
  const unsigned rows = image.height, columns = image.width;
  regdesc::ImageContent red(rows, columns, "float"), green(rows, columns, "float"),
      blue(rows, columns, "float");
  image.get(&red, &green, &blue);
  regdesc::ImageContent* planes[] = {&red, &green, &blue};
  const int channels = colour ? 3 : 1;
  std::vector<std::unique_ptr<regdesc::ImageContent>> warped;
  for (int k = 0; k < channels; ++k) {
    warped.push_back(std::make_unique<regdesc::ImageContent>(rows, columns, "float", 0.0f));
    for (unsigned r = 0; r < rows; ++r)
      for (unsigned c = 0; c < columns; ++c) {
        double x = 0, y = 0;
        if (!regdesc::mapPoint(inverse, c, r, x, y)) continue;
        if (x < 0 || y < 0 || x > columns - 1.0 || y > rows - 1.0) continue;
        warped[static_cast<std::size_t>(k)]->floatGray[r][c] =
            planes[k]->getValue(static_cast<float>(x), static_cast<float>(y));
      }
  }
  if (colour) {
    regdesc::ImageContent result(rows, columns, "3uchar");
    result.set(warped[0].get(), warped[1].get(), warped[2].get());
    result.writePNG(argv[2]);
  } else {
    warped[0]->writePNG(argv[2]);
  }
  std::ofstream out(argv[3]);
  char line[128];
  for (const auto& row : h.h) {
    std::snprintf(line, sizeof line, "%.10g %.10g %.10g\n", row[0], row[1], row[2]);
    out << line;
  }
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  if (regionsIn && !writeMappedRegions(regionsIn, regionsOut, h, image.width, image.height))
    return 1;
  return 0;
}
