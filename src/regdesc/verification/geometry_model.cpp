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
  const double(&m)[3][3] = model.m;
  if (kind == VerifyModel::fundamental) {
    // Sampson distance: |x2^T F x1| over the norm of the gradient of the constraint.
    const double l0 = m[0][0] * c.x1 + m[0][1] * c.y1 + m[0][2];
    const double l1 = m[1][0] * c.x1 + m[1][1] * c.y1 + m[1][2];
    const double l2 = m[2][0] * c.x1 + m[2][1] * c.y1 + m[2][2];
    const double k0 = m[0][0] * c.x2 + m[1][0] * c.y2 + m[2][0];
    const double k1 = m[0][1] * c.x2 + m[1][1] * c.y2 + m[2][1];
    const double error = c.x2 * l0 + c.y2 * l1 + l2;
    const double gradient = l0 * l0 + l1 * l1 + k0 * k0 + k1 * k1;
    if (!(gradient > 0)) return std::numeric_limits<double>::infinity();
    const double squared = error * error / gradient;
    return std::isfinite(squared) ? squared : std::numeric_limits<double>::infinity();
  }
  const double w = m[2][0] * c.x1 + m[2][1] * c.y1 + m[2][2];
  if (!(w > 0)) return std::numeric_limits<double>::infinity();
  const double x = (m[0][0] * c.x1 + m[0][1] * c.y1 + m[0][2]) / w;
  const double y = (m[1][0] * c.x1 + m[1][1] * c.y1 + m[1][2]) / w;
  const double squared = (x - c.x2) * (x - c.x2) + (y - c.y2) * (y - c.y2);
  return std::isfinite(squared) ? squared : std::numeric_limits<double>::infinity();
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
  const bool unitCorner = kind == VerifyModel::homography && std::fabs(model.m[2][2]) > min_corner * largest;
  double scale = unitCorner ? 1 / model.m[2][2] : 1 / largest;
  if (!unitCorner && kind == VerifyModel::homography && model.m[2][2] < 0) scale = -scale;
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
