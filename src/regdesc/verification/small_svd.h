// Singular value decomposition of the small dense systems of the geometry solvers (at most
// nine columns), by one-sided Jacobi rotations in double: accurate for the null vectors
// the solvers need and deterministic (a fixed sweep order).
#pragma once

#include <vector>

namespace regdesc {

// The right singular vectors of a rows x columns matrix (row-major in a, columns <= 9;
// fewer rows than columns count as zero rows), ordered by decreasing singular value:
// v[k * columns + j] is element j of vector k, singular[k] its singular value. The last
// vector spans the (least-squares) null space. False when a value is not finite.
bool rightSingularVectors(const std::vector<double>& a, int rows, int columns, std::vector<double>& v,
                          std::vector<double>& singular);

// The 3 x 3 matrix m (row-major) made rank 2: its smallest singular value set to zero.
void enforceRankTwo(double m[9]);

}  // namespace regdesc

namespace regdesc {

// The unit vector x minimising |a x| (the last right singular vector) of a rows x
// columns system, into x[0 .. columns - 1]: from a itself for small systems (the minimal
// solvers), from the eigenvectors of a^T a for tall ones (least-squares fits, where a^T a
// is cheap and well enough conditioned on normalised points). False when a value is not
// finite.
bool leastSquaresNullVector(const std::vector<double>& a, int rows, int columns, double* x);

}  // namespace regdesc

namespace regdesc {

// A homogeneous least-squares system of nine unknowns built row by row: the first rows
// are kept (the minimal solvers' systems are solved from the rows themselves), later ones
// only summed into the normal matrix a^T a, so a fit on thousands of points needs no
// large buffer. The sums run in row order.
class NullSpaceSystem {
 public:
  static constexpr int columns = 9;
  void addRow(const double row[columns]);
  // The unit vector minimising the system's residual, as leastSquaresNullVector.
  bool solve(double x[columns]) const;

 private:
  static constexpr int kept_rows = 4 * columns;
  std::vector<double> rows_;
  double normal_[columns * columns] = {};
  int count_ = 0;
};

}  // namespace regdesc
