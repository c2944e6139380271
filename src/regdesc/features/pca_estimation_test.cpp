/*
 * Checks pcaBase and tryPcaBase on reproducible random records. The main test recomputes the mean,
 * the scatter matrix and the projections from a copy of the input and compares them with the
 * results. The others make sure that refused input prints the right lines and leaves the records
 * and outputs as they were, and that a dimension above the record size ends the process in one
 * function and returns false in the other.
 */
#include <regdesc/features/pca_estimation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <regdesc/support/matrix.h>

namespace regdesc {
namespace {

struct Records {
  FeatureList list;
  ~Records() { deleteDescriptors(list); }
};

// count records of n values: a fixed-seed random mix of three directions with
// decreasing spread, plus an offset, so that the PCA has distinct eigenvalues.
void makeRecords(Records& records, int count, int n, unsigned seed) {
  // The same arguments give the same records, which the last test relies on to build two equal
  // lists.
  std::mt19937 generator(seed);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  for (int r = 0; r < count; r++) {
    auto* record = new FeatureDescriptor();
    record->allocVec(n);
    // Both factors are drawn once per record and shared by all its values; only the small noise is
    // drawn per value. For n = 4, a is multiplied by 1, -1, 1, -1 and b by 0, 0.25, 0.5, 0.75.
    const float a = 5 * normal(generator);
    const float b = 2 * normal(generator);
    for (int j = 0; j < n; j++)
      record->vec[j] = 10.0f + a * (j % 2 == 0 ? 1 : -1) + b * static_cast<float>(j) / n +
                       0.1f * normal(generator);
    records.list.push_back(record);
  }
}

// The vectors must already have their full size, n for eigenvalues and mean and newDim * n for
// base, because pcaBase writes through plain pointers.
std::string runPcaBase(FeatureList& list, std::vector<float>& eigenvalues, std::vector<float>& mean,
                       std::vector<float>& base, int newDim) {
  testing::internal::CaptureStdout();
  pcaBase(list, eigenvalues.data(), mean.data(), base.data(), newDim);
  return testing::internal::GetCapturedStdout();
}

TEST(PcaBase, TooFewFeaturesChangeNothing) {
  Records records;
  // One record fewer than pca_min_features.
  makeRecords(records, 99, 4, 1);
  const float before = records.list[98]->vec[3];
  // The -1 fill would show any write to the outputs.
  std::vector<float> eigenvalues(4, -1), mean(4, -1), base(8, -1);
  EXPECT_EQ(runPcaBase(records.list, eigenvalues, mean, base, 2),
            "Estimating pca base for 99 features of dim 4\nToo few features for pca\n");
  EXPECT_EQ(records.list[98]->vec[3], before);
  EXPECT_EQ(records.list[98]->getSize(), 4);
  EXPECT_EQ(mean[0], -1.0f);
  Records none;
  // An empty list has no first record to take the size from, so the message says dim 0.
  EXPECT_EQ(runPcaBase(none.list, eigenvalues, mean, base, 2),
            "Estimating pca base for 0 features of dim 0\nToo few features for pca\n");
}

// The mean is the float mean, the basis rows are unit eigenvectors of the scatter
// matrix of the centred values, the eigenvalues are relative to the largest, and each
// record becomes its projections.
TEST(PcaBase, EstimatesAndProjects) {
  const int count = 100;
  const int n = 6;
  const int newDim = 3;
  Records records;
  makeRecords(records, count, n, 2);
  std::vector<std::vector<float>> original;
  // The copy must be taken before the call, which overwrites the values with their projections.
  for (const FeatureDescriptor* r : records.list) original.emplace_back(r->vec, r->vec + n);
  std::vector<float> eigenvalues(n), mean(n), base(newDim * n);
  EXPECT_EQ(runPcaBase(records.list, eigenvalues, mean, base, newDim),
            "Estimating pca base for 100 features of dim 6\n");

  for (int j = 0; j < n; j++) {
    float sum = 0;
    for (int r = 0; r < count; r++) sum += original[r][j];
    // Exact equality holds because the floats are summed in the same order as in pcaBase.
    EXPECT_EQ(mean[j], sum / count);
  }
  // Matrix and Vector indices start at 1, hence the + 1. The products here are formed in double
  // while pcaBase forms them in float, so the checks based on this matrix need tolerances.
  Matrix scatter(n, n, 0.0);
  for (int r = 0; r < count; r++)
    for (int j = 0; j < n; j++)
      for (int k = 0; k < n; k++)
        scatter(j + 1, k + 1) += double(original[r][j] - mean[j]) * (original[r][k] - mean[k]);
  EXPECT_EQ(eigenvalues[0], 1.0f);
  double largest = 0;
  for (int i = 0; i < newDim; i++) {
    SCOPED_TRACE(i);
    Vector row(n);
    for (int j = 0; j < n; j++) row(j + 1) = base[i * n + j];
    EXPECT_NEAR(row.norm2(), 1.0, 1e-6);
    // For a unit eigenvector v, v . (S v) is its eigenvalue. The first row gives the largest one,
    // by which the others are divided to match the relative values pcaBase returns.
    const double lambda = dot(row, scatter * row);
    if (i == 0) largest = lambda;
    EXPECT_NEAR(lambda / largest, eigenvalues[i], 1e-5);
    // S v = lambda v must hold in each element. The tolerance grows with the largest eigenvalue,
    // since the matrix entries do too.
    EXPECT_TRUE((scatter * row).isEgal(row * lambda, 1e-4 * largest));
  }
  for (int i = 1; i < n; i++) EXPECT_LE(eigenvalues[i], eigenvalues[i - 1]);
  // Wide gaps keep the eigenvectors well determined. Per record the alternating direction
  // contributes about 25 * 6 = 150, the ramp about 4 * 55 / 36 = 6 and the noise 0.01 per
  // direction.
  EXPECT_GT(eigenvalues[0], 10 * eigenvalues[1]);
  EXPECT_GT(eigenvalues[1], 10 * eigenvalues[2]);

  for (int r = 0; r < count; r++) {
    const FeatureDescriptor& record = *records.list[r];
    // A record of another size must stop the test before newDim values are read from it.
    ASSERT_EQ(record.getSize(), newDim);
    for (int i = 0; i < newDim; i++) {
      // Float sums in the same order as in pcaBase, so the comparison can be exact.
      float p = 0;
      for (int j = 0; j < n; j++) p += (original[r][j] - mean[j]) * base[i * n + j];
      EXPECT_EQ(record.vec[i], p) << "record " << r << " projection " << i;
    }
  }
}

TEST(PcaBase, ShortRecordsOrNegativeDimensionChangeNothing) {
  Records records;
  makeRecords(records, 120, 4, 3);
  // The expected size stays 4, as it comes from record 0.
  records.list[50]->allocVec(3);
  std::vector<float> eigenvalues(4, -1), mean(4, -1), base(8, -1);
  EXPECT_EQ(runPcaBase(records.list, eigenvalues, mean, base, 2),
            "Estimating pca base for 120 features of dim 4\n"
            "pcaBase: record 50 holds 3 values, expected 4\n");
  // Record 50 is still short, but the sign of newDim is checked before the records are scanned.
  EXPECT_EQ(runPcaBase(records.list, eigenvalues, mean, base, -2),
            "Estimating pca base for 120 features of dim 4\n"
            "pcaBase: new dimension -2 is negative\n");
  EXPECT_EQ(records.list[0]->getSize(), 4);
  EXPECT_EQ(mean[0], -1.0f);

  // The short record has moved to index 51; the scan stops at the first fault, so only the null
  // one is named.
  records.list.insert(records.list.begin() + 7, nullptr);
  EXPECT_EQ(runPcaBase(records.list, eigenvalues, mean, base, 2),
            "Estimating pca base for 121 features of dim 4\n"
            "pcaBase: record 7 is missing\n");
  // With a null first record n is 0, which is below newDim. The null check has to come before that
  // comparison, or this call would end the process.
  records.list.insert(records.list.begin(), nullptr);
  EXPECT_EQ(runPcaBase(records.list, eigenvalues, mean, base, 2),
            "Estimating pca base for 122 features of dim 0\n"
            "pcaBase: record 0 is missing\n");
  EXPECT_EQ(mean[0], -1.0f);
}

TEST(PcaBaseDeathTest, DimensionAboveTheLengthEndsWithStatusOne) {
  Records records;
  makeRecords(records, 100, 4, 4);
  // Room for 5 rows of 4 values, although the call exits before writing any.
  std::vector<float> eigenvalues(4), mean(4), base(20);
  // Standard output goes to the error stream, where the death test reads it.
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        pcaBase(records.list, eigenvalues.data(), mean.data(), base.data(), 5);
      },
      testing::ExitedWithCode(1),
      "Estimating pca base for 100 features of dim 4\npcaBase dim > newdim 4 new  5\n");
}

// Where pcaBase ends the process, tryPcaBase prints the same lines, changes nothing and
// returns false; otherwise it estimates as pcaBase does and returns true.
TEST(TryPcaBase, DimensionAboveTheLengthReturnsFalse) {
  // Same arguments as for the list named same below, so both start with equal values.
  Records records;
  makeRecords(records, 100, 4, 4);
  const float before = records.list[7]->vec[2];
  std::vector<float> eigenvalues(4, -1), mean(4, -1), base(20, -1);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tryPcaBase(records.list, eigenvalues.data(), mean.data(), base.data(), 5));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Estimating pca base for 100 features of dim 4\npcaBase dim > newdim 4 new  5\n");
  EXPECT_EQ(records.list[7]->vec[2], before);
  EXPECT_EQ(records.list[7]->getSize(), 4);
  EXPECT_EQ(mean[0], -1.0f);

  Records same;
  makeRecords(same, 100, 4, 4);
  std::vector<float> expectedEigenvalues(4), expectedMean(4), expectedBase(8);
  // This list goes through pcaBase once, while the other has already been through the refused
  // call. Equal results therefore also show that the refusal changed none of the records.
  runPcaBase(same.list, expectedEigenvalues, expectedMean, expectedBase, 2);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(tryPcaBase(records.list, eigenvalues.data(), mean.data(), base.data(), 2));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(mean, expectedMean);
  EXPECT_EQ(eigenvalues, expectedEigenvalues);
  // Only the first 2 * 4 entries of the larger array belong to the basis.
  EXPECT_EQ(std::vector<float>(base.begin(), base.begin() + 8), expectedBase);
  EXPECT_EQ(records.list[7]->getSize(), 2);
}

}  // namespace
}  // namespace regdesc
