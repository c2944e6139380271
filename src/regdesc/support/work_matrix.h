// WorkMatrix: a plain 1-based dense matrix that the decompositions work on. The input
// is copied in and the results copied out through Matrix's virtual element access, so
// the inner loops make no virtual calls; the arithmetic is the same either way.
#pragma once

#include <cstddef>
#include <vector>

#include <regdesc/support/matrix.h>

namespace regdesc {

class WorkMatrix {
 public:
  WorkMatrix(int rows, int cols)
      : nCols(cols),
        data(static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(cols + 1), 0.0) {}

  double& operator()(int i, int j) { return data[static_cast<std::size_t>(i) * (nCols + 1) + j]; }
  double operator()(int i, int j) const {
    return data[static_cast<std::size_t>(i) * (nCols + 1) + j];
  }

 private:
  int nCols;
  std::vector<double> data;  // row 0 and column 0 unused
};

}  // namespace regdesc
