// Vector: the one-column Matrix with its own storage, and the functions of vectors
// (cross product, angle).
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include <regdesc/support/matrix.h>

namespace regdesc {

Vector::Vector() = default;

Vector::Vector(int n) { create(n); }

Vector::Vector(int n, double value) { create(n, value); }

Vector::Vector(int n, const double* data) {
  create(n);
  for (int i = 1; i <= nRows; i++) elems[i] = data[i];
}

Vector::Vector(const char* fileName) {
  std::string message;
  if (!tryReadElements(fileName, &message)) error(message.c_str());
}

bool Vector::tryReadElements(const char* fileName, std::string* message) {
  Matrix m;
  if (!m.tryRead(fileName, message)) return false;
  if (!m.isAllocated()) {
    clear();
    return true;
  }
  if (!tryCreate(m.rows() * m.cols(), 1, message)) return false;
  int index = 1;
  for (int i = 1; i <= m.rows(); i++)
    for (int j = 1; j <= m.cols(); j++) elems[index++] = m(i, j);
  return true;
}

Vector::Vector(const Vector& v) : Matrix() { *this = v; }

Vector::Vector(const Matrix& m) : Matrix() { *this = m; }

Vector::~Vector() { clear(); }

Vector& Vector::operator=(const Vector& v) {
  Matrix::operator=(v);
  return *this;
}

Vector& Vector::operator=(const Matrix& m) {
  Matrix::operator=(m);
  return *this;
}

Vector& Vector::operator=(const double* data) {
  if (data == elems) return *this;
  for (int i = 1; i <= nRows; i++) elems[i] = data[i];
  return *this;
}

void Vector::create(int n, int cols) {
  std::string message;
  if (!tryCreate(n, cols, &message)) error(message.c_str());
}

const char* Vector::sizeError(int n, int cols) {
  if (cols != 1) return "allocation vecteur (le nombre de colonnes doit etre egal a 1)";
  if (n <= 0) return "allocation vecteur (le nombre de lignes doit etre positif)";
  return nullptr;
}

// elems has n + 1 doubles so that elems[1 .. n] are the elements; elems[0] is unused.
// The new storage is allocated before the old one is released, so that a failure
// leaves the vector as it was.
bool Vector::allocate(int n) {
  if (n == nRows && elems != nullptr) return true;
  double* storage = new (std::nothrow) double[static_cast<std::size_t>(n) + 1]();
  if (storage == nullptr) return false;
  clear();
  elems = storage;
  nRows = n;
  nCols = 1;
  return true;
}

void Vector::create(int n, int cols, double value) {
  create(n, cols);
  for (int i = 1; i <= nRows; i++) elems[i] = value;
}

void Vector::create(int n) { create(n, 1); }

void Vector::create(int n, double value) { create(n, 1, value); }

void Vector::clear() {
  delete[] elems;
  elems = nullptr;
  nRows = 0;
  nCols = 0;
}

Vector& Vector::basisVector(int n, int k) {
  create(n, 0.0);
  elems[k] = 1.0;
  return *this;
}

void swap(Vector& a, Vector& b) {
  std::swap(a.elems, b.elems);
  std::swap(a.nRows, b.nRows);
  std::swap(a.nCols, b.nCols);
}

namespace matrix_detail {

// Component i is (-1)^(i+3) times the determinant of [u v] without row i. The 2 x 2
// determinants are expanded directly: the fraction-free elimination stops at a zero
// first pivot and would give 0 for e2 x e1.
Vector cross3(const Vector& u, const Vector& v) {
  Vector result;
  std::string message;
  if (!tryCross(u, v, result, &message)) Matrix::error(message.c_str());
  return result;
}

}  // namespace matrix_detail

bool tryCross(const Vector& u, const Vector& v, Vector& result, std::string* message) {
  if (u.rows() != 3 || v.rows() != 3)
    return matrix_detail::fail(message, "cross : vecteurs de dimension 3 attendus");
  Vector product(3);
  product(1) = u(2) * v(3) - u(3) * v(2);
  product(2) = -(u(1) * v(3) - u(3) * v(1));
  product(3) = u(1) * v(2) - u(2) * v(1);
  swap(result, product);
  return true;
}

double angle(const Vector& u, const Vector& v) {
  double result = 0.0;
  std::string message;
  if (!tryAngle(u, v, result, &message)) Matrix::error(message.c_str());
  return result;
}

bool tryAngle(const Vector& u, const Vector& v, double& result, std::string* message) {
  if (!u.isAllocated() || !v.isAllocated())
    return matrix_detail::fail(message, "angle : vecteurs non definis");
  if (u.cols() != 1 || v.cols() != 1) return matrix_detail::fail(message, "angle : vecteurs attendus");
  if (u.rows() != v.rows()) return matrix_detail::fail(message, "angle : vecteurs de tailles differentes");
  const double cosine = std::clamp(dot(u, v) / (u.norm2() * v.norm2()), -1.0, 1.0);
  const double unsignedAngle = std::acos(cosine);
  result = u.rows() == 2 && u(1) * v(2) - u(2) * v(1) < 0 ? -unsignedAngle : unsignedAngle;
  return true;
}

}  // namespace regdesc
