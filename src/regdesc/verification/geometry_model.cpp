// Residuals and the text of the models.
#include <regdesc/verification/geometry_model.h>

#include <cmath>
#include <limits>

#include <regdesc/support/general_format.h>

namespace regdesc {

namespace {

// Below this share of the largest element, h22 is taken as zero.
constexpr double min_corner = 1e-9;

}  // namespace

double modelResidual(VerifyModel kind, const GeometryModel& model, const Correspondence& c) {
  return std::sqrt(modelSquaredResidual(kind, model, c));
}

double modelSquaredResidual(VerifyModel kind, const GeometryModel& model, const Correspondence& c) {
  return kind == VerifyModel::fundamental ? sampsonSquaredResidual(model, c) : transferSquaredResidual(model, c);
}

bool normaliseModel(VerifyModel kind, GeometryModel& model) {
  double largest = 0;
  for (const auto& row : model.m)
    for (double value : row) {
      if (!std::isfinite(value)) return false;
      largest = std::fmax(largest, std::fabs(value));
    }
  if (!(largest > 0)) return false;
  if (kind == VerifyModel::affine) return true;
  // Homographies are written with h22 = 1 where that is well defined, as users expect.
  if (kind == VerifyModel::homography && std::fabs(model.m[2][2]) > min_corner * largest) {
    const double corner = model.m[2][2];
    for (auto& row : model.m)
      for (double& value : row) value /= corner;
    model.m[2][2] = 1;  // exactly, whatever the division rounds
    return true;
  }
  double scale = 1 / largest;
  if (kind == VerifyModel::homography && model.m[2][2] < 0) scale = -scale;
  for (auto& row : model.m)
    for (double& value : row) value *= scale;
  return true;
}

std::string formatModel(const GeometryModel& model) {
  std::string text;
  char number[general_format_max_chars];
  for (const auto& row : model.m) {
    for (int c = 0; c < 3; ++c) {
      if (c > 0) text += ' ';
      text.append(number, formatGeneral(number, row[c]));
    }
    text += '\n';
  }
  return text;
}

}  // namespace regdesc
