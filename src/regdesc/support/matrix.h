// Dense double-precision matrices and column vectors with 1-based indices: element
// (i, j) is row i, column j, with 1 <= i <= rows() and 1 <= j <= cols(). Used by the
// region readers for 2 x 2 shape conversions, by the PCA estimation for its scatter
// matrix and by the segment descriptors.
//
// Every element access inside the library goes through the virtual operator(), so each
// operation also works on a Vector. Indices are not checked; callers keep them in range.
// Every error of the operations below is fatal: Matrix::error writes a French message
// to standard error and aborts the process. Each operation that can fail for a reason
// other than running out of memory has a returning form, named try...: it does what the
// operation does, except that where the operation would end the process it leaves this
// matrix unchanged, stores the same message in *message (when message is given) and
// returns false. The constructing and block operations fail only through
// create: tryCreate with their size first.
#pragma once

#include <iosfwd>
#include <string>
#include <type_traits>

namespace regdesc {

class Vector;

class Matrix {
 public:
  // The empty 0 x 0 matrix.
  Matrix();
  // rows x cols, elements 0. A zero count makes the matrix empty; a negative one is an
  // error.
  Matrix(int rows, int cols);
  Matrix(int rows, int cols, double value);
  // Element (i, j) = data[i][j], both levels of data indexed from 1.
  Matrix(int rows, int cols, const double** data);
  // Reads a matrix text file (see read).
  explicit Matrix(const char* fileName);
  Matrix(const Matrix& m);
  virtual ~Matrix();

  // Resizes through the virtual create, then copies element by element. Assigning an
  // empty matrix empties this one.
  Matrix& operator=(const Matrix& m);
  // Copies data[i][j] (1-based) into the current size; nothing when data is this
  // matrix's own row array.
  Matrix& operator=(const double** data);
  // Returning form of the assignment of a matrix, with the rules of this object's class
  // (a Vector takes only a one-column matrix).
  bool tryAssign(const Matrix& m, std::string* message = nullptr);

  // Storage. create keeps the contents when the size does not change; otherwise the new
  // elements are 0. A zero count makes the matrix empty.
  virtual void create(int rows, int cols);
  // As create(rows, cols), then every element = value (also when the size is unchanged).
  virtual void create(int rows, int cols, double value);
  // Returning forms of create, with the rules of this object's class: a Vector needs
  // one column and at least one row.
  bool tryCreate(int rows, int cols, std::string* message = nullptr);
  bool tryCreate(int rows, int cols, double value, std::string* message = nullptr);
  virtual void clear();
  virtual double operator()(int i, int j) const { return rowPtr[i][j]; }
  virtual double& operator()(int i, int j) { return rowPtr[i][j]; }

  int rows() const { return nRows; }
  int cols() const { return nCols; }

  // Writes "ERREUR classe Matrix", the message (when not null) and
  // "Interruption du programme..." on standard error, one line each, then aborts.
  [[noreturn]] static void error(const char* message);

  // Constructing operations: resize this matrix, fill it and return it. The values of
  // setMat are taken row by row; setMat and diag need exactly rows * cols, n values.
  template <typename... Values>
  Matrix& setMat(int rows, int cols, Values... values);
  template <typename... Values>
  Matrix& diag(int n, Values... values);
  // Returning forms of setMat and diag (the message comes first, before the values).
  template <typename... Values>
  bool trySetMat(std::string* message, int rows, int cols, Values... values);
  template <typename... Values>
  bool tryDiag(std::string* message, int n, Values... values);
  Matrix& identity(int n);
  // The 3 x 3 matrix of the cross product with v: crossMatrix(v) * u = v x u.
  Matrix& crossMatrix(const Vector& v);
  Matrix& rotationX(double a);  // radians
  Matrix& rotationY(double a);
  Matrix& rotationZ(double a);
  // Reseeds the C library generator with srandom(1000), then fills rows x cols with
  // rand() % 100 row by row: the same matrix on every call.
  Matrix& rnd(int rows, int cols);

  // Arithmetic in place; the sizes must match as for the binary operators.
  Matrix& operator+=(const Matrix& b);
  Matrix& operator-=(const Matrix& b);
  Matrix& operator*=(const Matrix& b);  // this = this * b
  Matrix& operator+=(double x);
  Matrix& operator-=(double x);
  Matrix& operator*=(double x);
  Matrix& operator/=(double x);  // no check for 0
  // Returning forms of +=, -= and *= with a matrix. For the binary operators, copy the
  // left operand and use these.
  bool tryAdd(const Matrix& b, std::string* message = nullptr);
  bool trySubtract(const Matrix& b, std::string* message = nullptr);
  bool tryMultiply(const Matrix& b, std::string* message = nullptr);

  // Unary operations.
  Matrix transpose() const;
  double trace() const;
  Matrix symmetrization() const;      // (A + A^T) / 2
  Matrix antisymmetrization() const;  // (A - A^T) / 2
  bool tryTrace(double& result, std::string* message = nullptr) const;
  bool trySymmetrization(Matrix& result, std::string* message = nullptr) const;
  bool tryAntisymmetrization(Matrix& result, std::string* message = nullptr) const;
  Matrix sqrtDiag() const;            // rows x rows, square roots of the diagonal
  double normInfty() const;           // largest |element|
  double normN(double n) const;       // (sum |element|^n)^(1/n)
  double norm2() const;
  double norm1() const;
  double sumElts() const;
  double sumRow(int i) const;
  double sumCol(int j) const;
  double avgRow(int i) const;
  double avgCol(int j) const;

  // Predicates. Every element test is |value| <= |tol|.
  bool isAllocated() const { return nRows != 0 && nCols != 0; }
  bool isSize(int r, int c) const { return nRows == r && nCols == c; }
  bool isNullRow(int i, double tol) const;
  bool isNullCol(int j, double tol) const;
  bool isSymmetric(double tol) const;
  bool isAntisymmetric(double tol) const;
  bool isDiagonal(double tol) const;
  // Compares every element of this matrix with b, which must be at least as large.
  bool isEgal(const Matrix& b, double tol) const;
  // Number of elements that differ from b by more than |tol|.
  int isDiff(const Matrix& b, double tol) const;
  // A^T A equals the identity within 1e-7, whatever tol is.
  bool isOrthogonal(double tol) const;

  // Rows, columns and blocks. The const operations return a new matrix; the others
  // change this one and return it.
  Matrix& swapRows(int i, int k);
  Matrix& swapCols(int j, int l);
  Matrix& swapElts(int i, int j, int k, int l);
  Matrix& addRows(int i, int k, double f);          // row k += f * row i
  Matrix& addCols(int j, int l, double f);          // column l += f * column j
  Matrix& setRow(const Vector& v, int i);           // row i = v(1 .. cols())
  Matrix& setCol(const Matrix& v, int j);           // column j = v
  Matrix& setBlock(const Matrix& m, int r, int c);  // m(1, 1) lands at (r, c)
  Vector getRow(int i) const;
  Vector getCol(int j) const;
  Matrix getBlock(int r1, int c1, int r2, int c2) const;  // inclusive bounds
  Matrix extract(int i, int j) const;                     // without row i and column j
  Matrix extend(int dr, int dc, double value) const;
  Matrix concat(const Matrix& m) const;            // side by side, same row count
  Matrix stack(const Matrix& m) const;             // this above m, same column count
  Matrix& insertRows(int p, int n, double value);  // before row p
  Matrix& insertRow(int p, double value);
  Matrix& insertCols(int p, int n, double value);
  Matrix& insertCol(int p, double value);
  Matrix& delRows(int p, int n);  // rows p .. p + n - 1
  Matrix& delRow(int p);
  Matrix& delCols(int p, int n);
  Matrix& delCol(int p);

  // Decompositions (svd.cpp, jacobi.cpp, jordan.cpp).
  // A = U W V^T with k = min(m, n): U m x k, W k x k diagonal, V n x k; singular values
  // non-negative and in decreasing order.
  void svd(Matrix& U, Matrix& W, Matrix& V) const;
  // Symmetric n x n matrix (diagonal and upper triangle are read): eigenvalues in
  // decreasing order in d, unit eigenvectors as the columns of v.
  void jacobi(Vector& d, Matrix& v) const;
  // Fraction-free Gauss-Jordan elimination; the same row operations are applied to B.
  Matrix jordan(Matrix& B, int pivot) const;
  double determinant() const;
  double Minor(int i, int j) const;
  double cofactor(int i, int j) const;  // a(i,j) * (-1)^(i+j) * Minor(i, j)
  int rank() const;                     // singular values >= 1e-7
  double maxSingVal() const;
  // Returning forms of the decompositions: svd and jacobi fail when their iteration does
  // not converge (svd also writes the matrix on standard output before ending the
  // process; trySvd does not), jacobi also on a matrix that is not square.
  bool trySvd(Matrix& U, Matrix& W, Matrix& V, std::string* message = nullptr) const;
  bool tryJacobi(Vector& d, Matrix& v, std::string* message = nullptr) const;
  bool tryRank(int& result, std::string* message = nullptr) const;
  bool tryMaxSingVal(double& result, std::string* message = nullptr) const;

  // Text input and output (matrix_io.cpp).
  void print(int unused = 0) const;  // operator<< on standard output
  // x with default general formatting, plus "." when the text holds no ".", "e", "E".
  static void printCoeff(std::ostream& output, double x);
  // format 0: "[ r c ]" and bracketed rows; 1: "r c" header; 2: no header; 3: "r"
  // header; 4: "r c" header and comma-separated rows.
  void write(std::ostream& output, int format) const;
  void write(const char* fileName, int format) const;
  void read(const char* fileName);
  // Finds the size from a "[ r c ]" header, a header line, or the shape of the text,
  // then reads the elements. A malformed text is the error
  // "format de fichier de matrice invalide".
  void read(std::istream& input);
  // Reads as read does, but a text that read would refuse leaves the matrix empty and
  // gives false, with the error's message in *message when message is given, instead of
  // ending the process. For callers that check untrusted text themselves.
  bool tryRead(std::istream& input, const char** message = nullptr);
  // Returning forms of the file and format operations: an unknown format, a file that
  // can't be opened, or a text that read refuses (the matrix is then empty).
  bool tryWrite(std::ostream& output, int format, std::string* message = nullptr) const;
  bool tryWrite(const char* fileName, int format, std::string* message = nullptr) const;
  bool tryRead(const char* fileName, std::string* message = nullptr);

 protected:
  // Releases the Matrix storage and sets both counts to 0.
  void releaseRows();
  // The message of a value count that does not match, or null.
  template <typename... Values>
  static const char* valueCountError(int expected);

  double** rowPtr = nullptr;  // rowPtr[i][j], 1-based; null for an empty matrix
  int nRows = 0;
  int nCols = 0;

  friend void swap(Matrix& a, Matrix& b);
  friend bool trySwap(Matrix& a, Matrix& b, std::string* message);
};

// A column vector: element i is (i, 1). create(n, cols) insists on one column and n > 0.
class Vector : public Matrix {
 public:
  Vector();
  explicit Vector(int n);
  Vector(int n, double value);
  Vector(int n, const double* data);  // element i = data[i], 1-based
  // Reads a matrix text file; its elements, in row order, become the vector (a row or
  // a column of numbers both give a vector). An empty file gives an empty vector.
  explicit Vector(const char* fileName);
  // Returning form of Vector(fileName), on an existing vector.
  bool tryReadElements(const char* fileName, std::string* message = nullptr);
  Vector(const Vector& v);
  // m must have one column (or be empty).
  Vector(const Matrix& m);
  ~Vector() override;

  Vector& operator=(const Vector& v);
  Vector& operator=(const Matrix& m);
  // Copies data[1 .. n] into the current length; nothing when data is this vector's own
  // array.
  Vector& operator=(const double* data);

  void create(int n, int cols) override;
  void create(int n, int cols, double value) override;
  void clear() override;
  double operator()(int i, int /*j*/) const override { return elems[i]; }
  double& operator()(int i, int /*j*/) override { return elems[i]; }
  virtual void create(int n);
  virtual void create(int n, double value);
  virtual double operator()(int i) const { return elems[i]; }
  virtual double& operator()(int i) { return elems[i]; }

  template <typename... Values>
  Vector& setVect(int n, Values... values);
  template <typename... Values>
  bool trySetVect(std::string* message, int n, Values... values);
  Vector& basisVector(int n, int k);  // length n, element k = 1, others 0

 private:
  double* elems = nullptr;  // elems[1 .. nRows]

  // The message of a Vector size that create refuses, or null.
  static const char* sizeError(int n, int cols);
  // Replaces the storage by n zeroed elements (n > 0); false when out of memory.
  bool allocate(int n);

  friend class Matrix;
  friend void swap(Vector& a, Vector& b);
};

// Exchange sizes and storage. A Matrix and a Vector can't be swapped.
void swap(Matrix& a, Matrix& b);
void swap(Vector& a, Vector& b);
bool trySwap(Matrix& a, Matrix& b, std::string* message = nullptr);

Matrix operator+(const Matrix& a, const Matrix& b);
Matrix operator-(const Matrix& a, const Matrix& b);
Matrix operator*(const Matrix& a, const Matrix& b);
Matrix operator+(const Matrix& a, double x);
Matrix operator+(double x, const Matrix& a);
Matrix operator-(const Matrix& a, double x);
Matrix operator*(const Matrix& a, double x);
Matrix operator*(double x, const Matrix& a);
Matrix operator/(const Matrix& a, double x);
Matrix operator-(const Matrix& a);
const Matrix& operator+(const Matrix& a);
// isEgal(b, 0) and its negation; b must be at least as large as a.
bool operator==(const Matrix& a, const Matrix& b);
bool operator!=(const Matrix& a, const Matrix& b);
// Sum of a(i,j) * b(i,j) over all elements; 0 for empty matrices.
double dot(const Matrix& a, const Matrix& b);
bool tryDot(const Matrix& a, const Matrix& b, double& result, std::string* message = nullptr);

namespace matrix_detail {
Vector cross3(const Vector& u, const Vector& v);
// Stores text in *message when message is given; returns false.
bool fail(std::string* message, const char* text);
}

// u x v for 3-component vectors; further arguments are ignored. Other lengths are the
// error "cross : vecteurs de dimension 3 attendus".
template <typename... Ignored>
Vector cross(const Vector& u, const Vector& v, const Ignored&...) {
  return matrix_detail::cross3(u, v);
}
// acos(dot(u, v) / (|u| |v|)), the cosine clamped to [-1, 1], in radians. For two
// 2-component vectors the angle is signed: positive when v lies counter-clockwise from
// u, i.e. when u(1) v(2) - u(2) v(1) > 0.
double angle(const Vector& u, const Vector& v);
// Returning forms of cross (3-component vectors only) and angle.
bool tryCross(const Vector& u, const Vector& v, Vector& result, std::string* message = nullptr);
bool tryAngle(const Vector& u, const Vector& v, double& result, std::string* message = nullptr);

// "(" then the rows as "( a  b )", one per line, then ")" and a newline; elements
// with the stream's own formatting.
std::ostream& operator<<(std::ostream& output, const Matrix& m);
// Reads "[ r c ]" or, for an empty m, "r c", then the elements; a non-empty m keeps its
// size when no "[" header comes. Stops with the stream's failbit set on a missing number.
std::istream& operator>>(std::istream& input, Matrix& m);

// Template definitions.

template <typename... Values>
const char* Matrix::valueCountError(int expected) {
  static_assert((std::is_arithmetic_v<Values> && ...), "matrix values must be numbers");
  return static_cast<int>(sizeof...(Values)) != expected ? "nombre de valeurs incorrect" : nullptr;
}

template <typename... Values>
Matrix& Matrix::setMat(int rows, int cols, Values... values) {
  std::string message;
  if (!trySetMat(&message, rows, cols, values...)) error(message.c_str());
  return *this;
}

template <typename... Values>
bool Matrix::trySetMat(std::string* message, int rows, int cols, Values... values) {
  if (const char* failure = valueCountError<Values...>(rows * cols))
    return matrix_detail::fail(message, failure);
  if (!tryCreate(rows, cols, message)) return false;
  const double list[] = {0.0, static_cast<double>(values)...};
  int index = 1;
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) (*this)(i, j) = list[index++];
  return true;
}

template <typename... Values>
Matrix& Matrix::diag(int n, Values... values) {
  std::string message;
  if (!tryDiag(&message, n, values...)) error(message.c_str());
  return *this;
}

template <typename... Values>
bool Matrix::tryDiag(std::string* message, int n, Values... values) {
  if (const char* failure = valueCountError<Values...>(n))
    return matrix_detail::fail(message, failure);
  if (!tryCreate(n, n, 0.0, message)) return false;
  const double list[] = {0.0, static_cast<double>(values)...};
  for (int i = 1; i <= nRows; i++) (*this)(i, i) = list[i];
  return true;
}

template <typename... Values>
Vector& Vector::setVect(int n, Values... values) {
  std::string message;
  if (!trySetVect(&message, n, values...)) error(message.c_str());
  return *this;
}

template <typename... Values>
bool Vector::trySetVect(std::string* message, int n, Values... values) {
  if (const char* failure = valueCountError<Values...>(n))
    return matrix_detail::fail(message, failure);
  if (!tryCreate(n, 1, message)) return false;
  const double list[] = {0.0, static_cast<double>(values)...};
  for (int i = 1; i <= nRows; i++) (*this)(i) = list[i];
  return true;
}

}  // namespace regdesc
