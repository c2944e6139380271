// Records and MSER region files from maximally stable regions.
#include <regdesc/detectors/mser_features.h>
#include <regdesc/support/general_format.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace regdesc {

namespace {

// Variance of a unit square of uniform density along either axis.
constexpr double pixel_square_variance = 1.0 / 12.0;
// The uniform ellipse with covariance C has semi-axes twice the standard deviations.
constexpr double moment_ellipse_scale_squared = 4.0;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void appendNumber(std::string& line, double value) {
  char text[general_format_max_chars];
  line.append(text, formatGeneral(text, value));
}

}  // namespace

// The symmetric square root of the positive definite G = 4 K^2 C:
// sqrt(G) = (G + t I) / sqrt(trace G + 2 t) with t = sqrt(det G).
MserFrame mserFrame(const MserRegion& region, float radius) {
  const double k2 = moment_ellipse_scale_squared * static_cast<double>(radius) * radius;
  const double g11 = k2 * (region.xx + pixel_square_variance);
  const double g12 = k2 * region.xy;
  const double g22 = k2 * (region.yy + pixel_square_variance);
  const double t = std::sqrt(g11 * g22 - g12 * g12);
  const double norm = std::sqrt(g11 + g22 + 2 * t);
  MserFrame frame;
  frame.f11 = (g11 + t) / norm;
  frame.f12 = g12 / norm;
  frame.f22 = (g22 + t) / norm;
  return frame;
}

// The reader's convention: s = sqrt(det F), shape F / s.
void appendMserFeatures(const std::vector<MserRegion>& regions, float radius, FeatureList& list) {
  list.reserve(list.size() + regions.size());
  for (const MserRegion& region : regions) {
    const MserFrame f = mserFrame(region, radius);
    const double s = std::sqrt(f.f11 * f.f22 - f.f12 * f.f12);
    auto* record = new FeatureDescriptor();
    record->setX(static_cast<float>(region.x));
    record->setY(static_cast<float>(region.y));
    record->setScale(static_cast<float>(s));
    record->setMi(static_cast<float>(f.f11 / s), static_cast<float>(f.f12 / s),
                  static_cast<float>(f.f12 / s), static_cast<float>(f.f22 / s));
    record->setType(static_cast<float>(mser_region_kind));
    record->setExtr(region.bright ? mser_bright_extr : mser_dark_extr);
    list.push_back(record);
  }
}

std::string mserFileText(const std::vector<MserRegion>& regions, float radius) {
  std::string text;
  for (const bool bright : {true, false}) {
    std::size_t count = 0;
    for (const MserRegion& region : regions) count += region.bright == bright;
    text += std::to_string(count);
    text += '\n';
    for (const MserRegion& region : regions) {
      if (region.bright != bright) continue;
      const MserFrame f = mserFrame(region, radius);
      appendNumber(text, static_cast<float>(region.x));
      text += ' ';
      appendNumber(text, static_cast<float>(region.y));
      for (const double value : {f.f11, f.f12, f.f12, f.f22}) {
        text += ' ';
        appendNumber(text, value);
      }
      text += ' ';
      text += std::to_string(region.area);
      text += '\n';
    }
  }
  return text;
}

bool writeMserFile(const char* path, const std::vector<MserRegion>& regions, float radius,
                   std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "w"));
  bool written = file != nullptr;
  const std::string text = mserFileText(regions, radius);
  if (written) written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  if (written) written = std::fclose(file.release()) == 0;
  if (!written) {
    error = std::string("cannot write MSER file ") + path;
    return false;
  }
  return true;
}

}  // namespace regdesc
