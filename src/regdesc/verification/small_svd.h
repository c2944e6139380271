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
// columns system, into x[0 .. columns - 1]. False when a value is not finite.
bool leastSquaresNullVector(const std::vector<double>& a, int rows, int columns, double* x);

}  // namespace regdesc
