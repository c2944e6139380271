// Matrix storage, construction, arithmetic, norms and predicates.
#include <regdesc/support/matrix.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <new>
#include <utility>

namespace regdesc {

namespace {
// Implements the storage of a 1-based matrix, its elementwise arithmetic, products, norms and
// tolerance tests. Sizing goes through tryCreate, which sends a Vector to its own storage and
// gives other matrices one block plus a row table. Fatal operations such as += or trace call a try
// form, which reports failure by a message and false, and pass that message to Matrix::error,
// which ends the process. Elements are read and written through the virtual operator(), so the
// same loops serve both classes. An empty matrix is 0 x 0, and loops from 1 to the counts do
// nothing on it.
constexpr double orthogonality_tolerance = 1e-7;  // used by isOrthogonal whatever tol is
constexpr unsigned rnd_seed = 1000;
// The remainder by 100 gives whole numbers from 0 to 99.
constexpr int rnd_range = 100;
}  // namespace

namespace matrix_detail {

bool fail(std::string* message, const char* text) {
  if (message != nullptr) *message = text;
  return false;
}

}  // namespace matrix_detail

using matrix_detail::fail;

namespace {
const char* const negative_matrix_size =
    "allocation matrice (les nombres de lignes et colonnes doivent etre positifs)";
const char* const out_of_memory = "plus de place memoire";
// The size messages are shared by the try forms and the binary operators, so both report the same
// text.
const char* const addition_sizes = "addition de matrices : tailles des matrices incompatibles";
const char* const subtraction_sizes =
    "soustraction de matrices : tailles des matrices incompatibles";
const char* const product_sizes = "multiplication de matrices : tailles des matrices incompatibles";
const char* const dot_sizes = "dot : dimensions incompatibles";

// result (already of a's rows and b's columns) = a * b.
void multiplyInto(const Matrix& a, const Matrix& b, Matrix& result) {
  // Needs a.cols() == b.rows(), and result must be neither operand, because each sum stored would
  // overwrite a value that later sums still read. For a 2 x 3 by a 3 x 2, element (1, 2) is
  // a(1,1)b(1,2) + a(1,2)b(2,2) + a(1,3)b(3,2).
  for (int i = 1; i <= result.rows(); i++)
    for (int j = 1; j <= result.cols(); j++) {
      double sum = 0.0;
      for (int k = 1; k <= a.cols(); k++) sum += a(i, k) * b(k, j);
      result(i, j) = sum;
    }
}
}  // namespace

// Does not return, so callers may run straight on after a failed check without a return of their
// own. abort runs no destructors.
void Matrix::error(const char* message) {
  std::cerr << "ERREUR classe Matrix" << std::endl;
  if (message != nullptr) std::cerr << message << std::endl;
  std::cerr << "Interruption du programme..." << std::endl;
  std::abort();
}

// The elements live in one block of rows * cols + 1 doubles whose first element is
// unused, so that rowPtr[i] + 1 is the first element of row i without pointing before
// the block. rowPtr[0] holds the block itself.
// The storage is allocated before the old one is released, so that a failure leaves
// the matrix as it was.
void Matrix::create(int rows, int cols) {
  std::string message;
  if (!tryCreate(rows, cols, &message)) error(message.c_str());
}

bool Matrix::tryCreate(int rows, int cols, std::string* message) {
  // tryCreate is not virtual, so the class is found here. A Vector keeps its elements in elems,
  // not in rowPtr, and must not reach the row table code or the same-size shortcut below. While
  // the Matrix base is being constructed the cast gives null, even for an object that will become
  // a Vector.
  if (Vector* vector = dynamic_cast<Vector*>(this)) {
    if (const char* failure = Vector::sizeError(rows, cols)) return fail(message, failure);
    // fail runs only when allocate returns false, and its own false then becomes the result.
    return vector->allocate(rows) || fail(message, out_of_memory);
  }
  if (rows < 0 || cols < 0) return fail(message, negative_matrix_size);
  // Collapses sizes such as 3 x 0 to 0 x 0, so a matrix has either two positive counts and storage
  // or two zero counts and a null rowPtr.
  if (rows == 0 || cols == 0) rows = cols = 0;
  // Keeps the old elements, so a caller that needs known contents must fill them or use the
  // overload with a value.
  if (rows == nRows && cols == nCols) return true;
  if (rows == 0) {
    clear();
    return true;
  }
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  // Keeps (count + 1) * sizeof(double) within size_t. Both factors are widened before they are
  // multiplied, since the product of two ints could overflow.
  if (count >= std::numeric_limits<std::size_t>::max() / sizeof(double) - 1)
    return fail(message, out_of_memory);
  double* block = new (std::nothrow) double[count + 1]();
  double** rowArray = new (std::nothrow) double*[static_cast<std::size_t>(rows) + 1];
  // Either allocation may have failed alone. delete[] accepts null, so both are released without
  // finding out which one.
  if (block == nullptr || rowArray == nullptr) {
    delete[] block;
    delete[] rowArray;
    return fail(message, out_of_memory);
  }
  // Must come before the members are set, because clear resets the pointer and both counts.
  clear();
  rowArray[0] = block;
  // For 2 x 3 the block has 7 doubles, row 1 points at block and row 2 at block + 3. Element (1,
  // 3) is then block[3] and element (2, 1) is block[4], so rows follow each other without gaps.
  for (int i = 1; i <= rows; i++) rowArray[i] = block + static_cast<std::size_t>(i - 1) * cols;
  rowPtr = rowArray;
  nRows = rows;
  nCols = cols;
  return true;
}

void Matrix::create(int rows, int cols, double value) {
  create(rows, cols);
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) = value;
}

// The fill also runs when the size was already right, and it starts only after the resize
// succeeded.
bool Matrix::tryCreate(int rows, int cols, double value, std::string* message) {
  if (!tryCreate(rows, cols, message)) return false;
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) = value;
  return true;
}

void Matrix::clear() { releaseRows(); }

void Matrix::releaseRows() {
  if (rowPtr != nullptr) {
    // The block is reachable only through rowPtr[0], so it has to go before the table that holds
    // it.
    delete[] rowPtr[0];
    delete[] rowPtr;
  }
  rowPtr = nullptr;
  nRows = 0;
  nCols = 0;
}

Matrix::Matrix() = default;

Matrix::Matrix(int rows, int cols) { create(rows, cols); }

Matrix::Matrix(int rows, int cols, double value) { create(rows, cols, value); }

// Row 0 of data and column 0 of each row are not read, so data needs rows + 1 row pointers and
// cols + 1 values per row.
Matrix::Matrix(int rows, int cols, const double** data) {
  create(rows, cols);
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) = data[i][j];
}

Matrix::Matrix(const char* fileName) { read(fileName); }

// Virtual calls made on this object during construction use the Matrix versions, while m is read
// through its own class. Copying a Vector of length n here therefore gives an ordinary n x 1
// matrix.
Matrix::Matrix(const Matrix& m) : Matrix() { *this = m; }

Matrix::~Matrix() { releaseRows(); }

Matrix& Matrix::operator=(const Matrix& m) {
  std::string message;
  if (!tryAssign(m, &message)) error(message.c_str());
  return *this;
}

bool Matrix::tryAssign(const Matrix& m, std::string* message) {
  // For a Vector, tryCreate calls allocate even when the length is unchanged, so without this test
  // the elements would be replaced before they were copied.
  if (this == &m) return true;
  // Handled apart from tryCreate because a Vector refuses a size of zero rows, yet may still be
  // emptied by assignment.
  if (!m.isAllocated()) {
    clear();
    return true;
  }
  if (!tryCreate(m.nRows, m.nCols, message)) return false;
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) = m(i, j);
  return true;
}

Matrix& Matrix::operator=(const double** data) {
  // The cast is needed because double** does not convert implicitly to const double**.
  if (data == const_cast<const double**>(rowPtr)) return *this;
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) = data[i][j];
  return *this;
}

void swap(Matrix& a, Matrix& b) {
  std::string message;
  if (!trySwap(a, b, &message)) Matrix::error(message.c_str());
}

bool trySwap(Matrix& a, Matrix& b, std::string* message) {
  Vector* va = dynamic_cast<Vector*>(&a);
  Vector* vb = dynamic_cast<Vector*>(&b);
  // Two Vectors go to the Vector overload, which can reach elems. A mixed pair is refused because
  // the two classes keep their elements in different members.
  if (va != nullptr && vb != nullptr) {
    swap(*va, *vb);
    return true;
  }
  if ((va == nullptr) != (vb == nullptr)) return fail(message, "swap : matrice et vecteur");
  // Only pointers and counts change hands. No element is copied, and a reference to an element
  // follows its storage to the other matrix.
  std::swap(a.rowPtr, b.rowPtr);
  std::swap(a.nRows, b.nRows);
  std::swap(a.nCols, b.nCols);
  return true;
}

Matrix& Matrix::identity(int n) {
  // The explicit 0.0 matters: at an unchanged size, plain create would leave the old off-diagonal
  // elements in place.
  create(n, n, 0.0);
  for (int i = 1; i <= nRows; i++) (*this)(i, i) = 1.0;
  return *this;
}

// v must have at least three elements, which is not checked. For v = (1, 0, 0) only (2, 3) = -1
// and (3, 2) = 1 are nonzero, so (0, 1, 0) is sent to (0, 0, 1).
Matrix& Matrix::crossMatrix(const Vector& v) {
  create(3, 3, 0.0);
  (*this)(1, 2) = -v(3, 1);
  (*this)(1, 3) = v(2, 1);
  (*this)(2, 1) = v(3, 1);
  (*this)(2, 3) = -v(1, 1);
  (*this)(3, 1) = -v(2, 1);
  (*this)(3, 2) = v(1, 1);
  return *this;
}

// A positive angle turns the y axis towards z: with a quarter turn, (0, 1, 0) goes to (0, 0, 1) up
// to rounding.
Matrix& Matrix::rotationX(double a) {
  create(3, 3, 0.0);
  (*this)(1, 1) = 1.0;
  (*this)(2, 2) = (*this)(3, 3) = std::cos(a);
  (*this)(2, 3) = -std::sin(a);
  (*this)(3, 2) = std::sin(a);
  return *this;
}

// The sine signs are mirrored compared with the other two rotations, because a positive angle
// turns z towards x.
Matrix& Matrix::rotationY(double a) {
  create(3, 3, 0.0);
  (*this)(2, 2) = 1.0;
  (*this)(1, 1) = (*this)(3, 3) = std::cos(a);
  (*this)(1, 3) = std::sin(a);
  (*this)(3, 1) = -std::sin(a);
  return *this;
}

// A positive angle turns the x axis towards y.
Matrix& Matrix::rotationZ(double a) {
  create(3, 3, 0.0);
  (*this)(3, 3) = 1.0;
  (*this)(1, 1) = (*this)(2, 2) = std::cos(a);
  (*this)(1, 2) = -std::sin(a);
  (*this)(2, 1) = std::sin(a);
  return *this;
}

Matrix& Matrix::rnd(int rows, int cols) {
  create(rows, cols);
  srandom(rnd_seed);
  // The loop order decides which element gets which number, so changing it changes the matrix.
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) = rand() % rnd_range;
  return *this;
}

// Arithmetic.

Matrix& Matrix::operator+=(const Matrix& b) {
  std::string message;
  if (!tryAdd(b, &message)) error(message.c_str());
  return *this;
}

bool Matrix::tryAdd(const Matrix& b, std::string* message) {
  // Tested before any element is written, so a refusal leaves this matrix as it was. Adding a
  // matrix to itself works, since each element is read and written on its own.
  if (!b.isSize(nRows, nCols)) return fail(message, addition_sizes);
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) += b(i, j);
  return true;
}

Matrix& Matrix::operator-=(const Matrix& b) {
  std::string message;
  if (!trySubtract(b, &message)) error(message.c_str());
  return *this;
}

bool Matrix::trySubtract(const Matrix& b, std::string* message) {
  if (!b.isSize(nRows, nCols)) return fail(message, subtraction_sizes);
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) -= b(i, j);
  return true;
}

// The product is finished in a temporary before the assignment, so b may be this matrix. On a
// Vector the assignment accepts only a one-column product.
Matrix& Matrix::operator*=(const Matrix& b) {
  *this = *this * b;
  return *this;
}

bool Matrix::tryMultiply(const Matrix& b, std::string* message) {
  if (nCols != b.rows()) return fail(message, product_sizes);
  // A separate product keeps both operands readable, even when b is this matrix. The final
  // tryAssign then applies the rules of this object's class and can still refuse, for instance a
  // Vector times a matrix with two columns.
  Matrix product;
  if (!product.tryCreate(nRows, b.cols(), message)) return false;
  multiplyInto(*this, b, product);
  return tryAssign(product, message);
}

Matrix& Matrix::operator+=(double x) {
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) += x;
  return *this;
}

Matrix& Matrix::operator-=(double x) {
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) -= x;
  return *this;
}

Matrix& Matrix::operator*=(double x) {
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) *= x;
  return *this;
}

// x is passed by value, so m /= m(1, 1) divides every element by the original value, although (1,
// 1) itself becomes 1 first.
Matrix& Matrix::operator/=(double x) {
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) /= x;
  return *this;
}

Matrix operator+(const Matrix& a, const Matrix& b) {
  if (!b.isSize(a.rows(), a.cols())) Matrix::error(addition_sizes);
  Matrix result(a.rows(), a.cols());
  for (int i = 1; i <= a.rows(); i++)
    for (int j = 1; j <= a.cols(); j++) result(i, j) = a(i, j) + b(i, j);
  return result;
}

Matrix operator-(const Matrix& a, const Matrix& b) {
  if (!b.isSize(a.rows(), a.cols())) Matrix::error(subtraction_sizes);
  Matrix result(a.rows(), a.cols());
  for (int i = 1; i <= a.rows(); i++)
    for (int j = 1; j <= a.cols(); j++) result(i, j) = a(i, j) - b(i, j);
  return result;
}

// The result is always a plain Matrix, also when both operands are Vectors.
Matrix operator*(const Matrix& a, const Matrix& b) {
  if (a.cols() != b.rows()) Matrix::error(product_sizes);
  Matrix result(a.rows(), b.cols());
  multiplyInto(a, b, result);
  return result;
}

Matrix operator+(const Matrix& a, double x) {
  Matrix result(a);
  return result += x;
}

Matrix operator+(double x, const Matrix& a) { return a + x; }

Matrix operator-(const Matrix& a, double x) {
  Matrix result(a);
  return result -= x;
}

Matrix operator*(const Matrix& a, double x) {
  Matrix result(a);
  return result *= x;
}

Matrix operator*(double x, const Matrix& a) { return a * x; }

Matrix operator/(const Matrix& a, double x) {
  Matrix result(a);
  return result /= x;
}

Matrix operator-(const Matrix& a) {
  Matrix result(a.rows(), a.cols());
  for (int i = 1; i <= a.rows(); i++)
    for (int j = 1; j <= a.cols(); j++) result(i, j) = -a(i, j);
  return result;
}

// Returns the operand itself, not a copy, so the result of applying it to a temporary must not be
// kept beyond the expression.
const Matrix& operator+(const Matrix& a) { return a; }

// With tolerance 0 the match is exact, and a matrix holding a NaN is not equal even to itself.
bool operator==(const Matrix& a, const Matrix& b) { return a.isEgal(b, 0.0); }

bool operator!=(const Matrix& a, const Matrix& b) { return !(a == b); }

double dot(const Matrix& a, const Matrix& b) {
  double sum = 0.0;
  std::string message;
  if (!tryDot(a, b, sum, &message)) Matrix::error(message.c_str());
  return sum;
}

// result is written only on success. For the columns (1, 2) and (3, 4) the sum is 3 + 8 = 11.
bool tryDot(const Matrix& a, const Matrix& b, double& result, std::string* message) {
  if (!b.isSize(a.rows(), a.cols())) return fail(message, dot_sizes);
  double sum = 0.0;
  for (int i = 1; i <= a.rows(); i++)
    for (int j = 1; j <= a.cols(); j++) sum += a(i, j) * b(i, j);
  result = sum;
  return true;
}

// Unary operations.

Matrix Matrix::transpose() const {
  Matrix result(nCols, nRows);
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) result(j, i) = (*this)(i, j);
  return result;
}

double Matrix::trace() const {
  double sum = 0.0;
  std::string message;
  if (!tryTrace(sum, &message)) error(message.c_str());
  return sum;
}

// An empty matrix counts as square and has trace 0.
bool Matrix::tryTrace(double& result, std::string* message) const {
  if (nRows != nCols) return fail(message, "trace : matrice non carree");
  double sum = 0.0;
  for (int i = 1; i <= nRows; i++) sum += (*this)(i, i);
  result = sum;
  return true;
}

Matrix Matrix::symmetrization() const {
  Matrix result;
  std::string message;
  if (!trySymmetrization(result, &message)) error(message.c_str());
  return result;
}

bool Matrix::trySymmetrization(Matrix& result, std::string* message) const {
  if (nRows != nCols) return fail(message, "symetrization : matrice non carree");
  // Working in a separate matrix lets result be this matrix, since each pair of elements is read
  // before result is touched.
  Matrix half(nRows, nCols);
  for (int i = 1; i <= nRows; i++) {
    half(i, i) = (*this)(i, i);
    // Each pair above the diagonal is visited once and fills both places: elements 2 and 4 both
    // become 3.
    for (int j = i + 1; j <= nCols; j++)
      half(i, j) = half(j, i) = ((*this)(i, j) + (*this)(j, i)) / 2;
  }
  return result.tryAssign(half, message);
}

Matrix Matrix::antisymmetrization() const {
  Matrix result;
  std::string message;
  if (!tryAntisymmetrization(result, &message)) error(message.c_str());
  return result;
}

bool Matrix::tryAntisymmetrization(Matrix& result, std::string* message) const {
  if (nRows != nCols) return fail(message, "antisymetrization : matrice non carree");
  Matrix half(nRows, nCols);
  for (int i = 1; i <= nRows; i++) {
    half(i, i) = 0.0;
    for (int j = i + 1; j <= nCols; j++) {
      // Elements (1, 2) = 2 and (2, 1) = 4 give -1 and 1. Added to the symmetric part, 3 and 3,
      // they restore 2 and 4.
      half(i, j) = ((*this)(i, j) - (*this)(j, i)) / 2;
      half(j, i) = -half(i, j);
    }
  }
  return result.tryAssign(half, message);
}

// Only the diagonal elements that exist are read: a matrix with fewer columns than
// rows leaves the last diagonal entries 0.
Matrix Matrix::sqrtDiag() const {
  Matrix result(nRows, nRows, 0.0);
  const int n = nRows < nCols ? nRows : nCols;
  // A negative diagonal element gives NaN.
  for (int i = 1; i <= n; i++) result(i, i) = std::sqrt((*this)(i, i));
  return result;
}

// A NaN element never compares greater, so it is passed over. An empty matrix gives 0.
double Matrix::normInfty() const {
  double largest = 0.0;
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++)
      if (std::fabs((*this)(i, j)) > largest) largest = std::fabs((*this)(i, j));
  return largest;
}

// n must not be 0, as its inverse is the outer exponent. For elements 3 and -4, n = 2 gives (9 +
// 16)^(1/2) = 5 and n = 1 gives 7.
double Matrix::normN(double n) const {
  double sum = 0.0;
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) sum += std::pow(std::fabs((*this)(i, j)), n);
  return std::pow(sum, 1.0 / n);
}

// The root of the sum of squares over all elements (Frobenius norm), not the largest singular
// value.
double Matrix::norm2() const { return normN(2); }

double Matrix::norm1() const { return normN(1); }

double Matrix::sumElts() const {
  double sum = 0.0;
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) sum += (*this)(i, j);
  return sum;
}

double Matrix::sumRow(int i) const {
  double sum = 0.0;
  for (int j = 1; j <= nCols; j++) sum += (*this)(i, j);
  return sum;
}

double Matrix::sumCol(int j) const {
  double sum = 0.0;
  for (int i = 1; i <= nRows; i++) sum += (*this)(i, j);
  return sum;
}

// Divides by the number of columns, the length of a row: 1, 2, 6 gives 3.
double Matrix::avgRow(int i) const { return sumRow(i) / nCols; }

double Matrix::avgCol(int j) const { return sumCol(j) / nRows; }

// Predicates.

bool Matrix::isNullRow(int i, double tol) const {
  // The test is written as a negated <= so that a NaN, for which every comparison is false, counts
  // as exceeding the tolerance. The other predicates use the same form; turning it into > would
  // let NaN pass.
  for (int j = 1; j <= nCols; j++)
    if (!(std::fabs((*this)(i, j)) <= std::fabs(tol))) return false;
  return true;
}

bool Matrix::isNullCol(int j, double tol) const {
  for (int i = 1; i <= nRows; i++)
    if (!(std::fabs((*this)(i, j)) <= std::fabs(tol))) return false;
  return true;
}

bool Matrix::isSymmetric(double tol) const {
  if (nRows != nCols) return false;
  for (int i = 1; i <= nRows; i++)
    for (int j = i + 1; j <= nCols; j++)
      if (!(std::fabs((*this)(i, j) - (*this)(j, i)) <= std::fabs(tol))) return false;
  return true;
}

bool Matrix::isAntisymmetric(double tol) const {
  if (nRows != nCols) return false;
  for (int i = 1; i <= nRows; i++) {
    // A diagonal element must equal its own negative, so it has to be zero within the tolerance.
    if (!(std::fabs((*this)(i, i)) <= std::fabs(tol))) return false;
    for (int j = i + 1; j <= nCols; j++)
      if (!(std::fabs((*this)(i, j) + (*this)(j, i)) <= std::fabs(tol))) return false;
  }
  return true;
}

bool Matrix::isDiagonal(double tol) const {
  if (nRows != nCols) return false;
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++)
      if (i != j && !(std::fabs((*this)(i, j)) <= std::fabs(tol))) return false;
  return true;
}

bool Matrix::isEgal(const Matrix& b, double tol) const { return isDiff(b, tol) == 0; }

int Matrix::isDiff(const Matrix& b, double tol) const {
  int count = 0;
  // The bounds are those of this matrix, so further rows or columns of b are not compared: a 2 x 2
  // can match the top left corner of a 3 x 3.
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++)
      if (!(std::fabs((*this)(i, j) - b(i, j)) <= std::fabs(tol))) count++;
  return count;
}

bool Matrix::isOrthogonal(double /*tol*/) const {
  Matrix unit;
  // The product below is cols x cols with the dot product of columns j and k at (j, k), so the
  // identity takes that size. The matrix need not be square: the single column (0.6, 0.8) passes,
  // as 0.36 + 0.64 = 1.
  unit.identity(nCols);
  return (transpose() * *this).isEgal(unit, orthogonality_tolerance);
}

}  // namespace regdesc
