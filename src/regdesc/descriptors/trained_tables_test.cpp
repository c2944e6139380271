// The trained principal-component tables: orthonormal components, and a projection that
// maps the training mean to 0.
#include <gtest/gtest.h>

#include <cmath>

#include <regdesc/descriptors/esift.h>
#include <regdesc/descriptors/pca_sift.h>
#include <regdesc/descriptors/shape_context.h>

namespace regdesc {
namespace {

// One trained table pair. base is a flat array in row order: value j of component a is at a *
// length + j.
struct TableCase {
  const char* name;
  const float* mean;
  const float* base;
  int components;
  int length;  // values per row
  int used;    // leading values the vectors can hold; zeros after them
};

// PCA-SIFT keeps fewer components than its vectors have values; the other two tables are square
// and use their full length, so the zero checks have nothing to visit there.
const TableCase table_cases[] = {
    {"esift", esift_pca_avg, esift_pca_base, esift_length, esift_length, esift_length},
    {"pca_sift", avgs, eigs, pca_sift_length, pca_sift_vector_length, pca_sift_used},
    {"shape_context", sc_pca_avg, sc_pca_base, shape_histogram_length, shape_histogram_length,
     shape_histogram_length},
};

TEST(TrainedTables, ComponentsAreOrthonormal) {
  for (const TableCase& t : table_cases) {
    SCOPED_TRACE(t.name);
    for (int a = 0; a < t.components; ++a) {
      // The dot product is symmetric, so starting at b = a covers each pair once; b == a tests the
      // unit length.
      for (int b = a; b < t.components; ++b) {
        double dot = 0;
        for (int j = 0; j < t.length; ++j) {
          dot += static_cast<double>(t.base[a * t.length + j]) * t.base[b * t.length + j];
        }
        ASSERT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-5) << a << " " << b;
      }
    }
  }
}

TEST(TrainedTables, ZerosWhereTheVectorsHoldNothing) {
  for (const TableCase& t : table_cases) {
    SCOPED_TRACE(t.name);
    double meanSum = 0;
    for (int j = 0; j < t.used; ++j) meanSum += std::fabs(t.mean[j]);
    // Without this an all-zero mean would pass the checks that follow.
    EXPECT_GT(meanSum, 0);  // trained, not left empty
    for (int j = t.used; j < t.length; ++j) ASSERT_EQ(t.mean[j], 0.0f);
    for (int a = 0; a < t.components; ++a)
      for (int j = t.used; j < t.length; ++j) ASSERT_EQ(t.base[a * t.length + j], 0.0f);
  }
}

TEST(TrainedTables, TrainingMeanProjectsToZero) {
  for (const TableCase& t : table_cases) {
    SCOPED_TRACE(t.name);
    FeatureDescriptor record;
    record.allocVec(t.length);
    std::copy_n(t.mean, t.length, record.vec);
    record.pca(t.components, t.mean, t.base);
    ASSERT_EQ(record.getSize(), t.components);
    // The comparison is exact: subtracting the mean from itself value by value leaves 0 before any
    // component is multiplied in.
    for (int c = 0; c < t.components; ++c) EXPECT_EQ(record.vec[c], 0.0f);
  }
}

}  // namespace
}  // namespace regdesc
