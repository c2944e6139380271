// Test helper: a matrix made from its values in row order.
#pragma once

#include <regdesc/support/matrix.h>

namespace regdesc {

template <typename... Values>
Matrix make(int rows, int cols, Values... values) {
  Matrix m;
  m.setMat(rows, cols, values...);
  return m;
}

}  // namespace regdesc
