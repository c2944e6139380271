// MSER region files and their per-record reader.
#include <regdesc/features/mser_file.h>

#include <cmath>
#include <fstream>

#include <regdesc/support/matrix.h>
#include <regdesc/support/regular_file.h>

namespace regdesc {

namespace {
constexpr float first_section_extr = 1.0f;
constexpr float second_section_extr = -1.0f;

// Reads up to count records with the given extr; false when one was incomplete. The
// count is not trusted: records are created one at a time as the file holds them.
bool readSection(std::istream& input, unsigned count, float extr, FeatureList& list) {
  for (unsigned i = 0; i < count; i++) {
    auto* record = new FeatureDescriptor();
    if (!record->readMSER(input)) {
      delete record;
      return false;
    }
    record->setExtr(extr);
    list.push_back(record);
  }
  return true;
}
}  // namespace

// M = [a b; b c] = U diag(w1, w2) V^T; s = sqrt(w1 w2) and the shape is
// V diag(w1 / s, w2 / s) V^T, i.e. M scaled to determinant 1 for a positive definite M.
// A singular M (s = 0) keeps the identity shape, as the text reader does for a
// degenerate ellipse.
bool FeatureDescriptor::readMSER(std::istream& input) {
  float x;
  float y;
  double a;
  double b;
  double unusedB;
  double c;
  float unusedValue;
  if (!(input >> x >> y >> a >> b >> unusedB >> c >> unusedValue)) return false;
  setX(x);
  setY(y);
  Matrix M;
  M.setMat(2, 2, a, b, b, c);
  Matrix U;
  Matrix W;
  Matrix V;
  M.svd(U, W, V);
  const double s = std::sqrt(W(1, 1) * W(2, 2));
  setScale(static_cast<float>(s));
  if (s > 0 && std::isfinite(s)) {
    Matrix scaled;
    scaled.diag(2, W(1, 1) / s, W(2, 2) / s);
    const Matrix A = V * scaled * V.transpose();
    setMi(static_cast<float>(A(1, 1)), static_cast<float>(A(1, 2)), static_cast<float>(A(2, 1)),
          static_cast<float>(A(2, 2)));
  } else {
    setMi(1, 0, 0, 1);
  }
  return true;
}

void loadMSERFeatures(const char* fileName, FeatureList& list) {
  if (!isRegularFile(fileName)) return;
  std::ifstream input(fileName);
  if (!input) return;
  for (const float extr : {first_section_extr, second_section_extr}) {
    unsigned count;
    if (!(input >> count)) return;
    if (!readSection(input, count, extr, list)) return;
  }
}

}  // namespace regdesc
