/*
 * Checks the weighting and projection of descriptors against small results worked out by hand.
 * Each test builds records from literal values, transforms them in place and reads them back
 * through getSize(), so a changed dimension shows up as a shorter vector. Refused dimensions must
 * leave the values as they were, and the single-record form must also print its message. Exact
 * float comparison works because the inputs and results are small binary fractions.
 */
#include <regdesc/features/projection.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace regdesc {
namespace {

// Owns the records put in list and frees them when the test ends, even after a failed assertion.
struct Records {
  FeatureList list;
  ~Records() { deleteDescriptors(list); }
};

// The caller owns the result; the tests hand it to Records at once.
FeatureDescriptor* makeRecord(std::vector<float> values) {
  auto* record = new FeatureDescriptor();
  record->allocVec(static_cast<int>(values.size()));
  std::copy(values.begin(), values.end(), record->vec);
  return record;
}

std::vector<float> valuesOf(const FeatureDescriptor& record) {
  return std::vector<float>(record.vec, record.vec + record.getSize());
}

TEST(ChangeBase, MultipliesElementByElement) {
  Records records;
  records.list.push_back(makeRecord({1.5f, -2, 3}));
  const float ones[] = {1, 1, 1};
  records.list[0]->changeBase(ones);
  EXPECT_EQ(valuesOf(*records.list[0]), (std::vector<float>{1.5f, -2, 3}));
  // The fourth weight lies past the three values and must be ignored: 1.5 * 2 = 3, -2 * 0.5 = -1,
  // 3 * 0 = 0.
  const float weights[] = {2, 0.5f, 0, 99};
  records.list[0]->changeBase(weights);
  EXPECT_EQ(valuesOf(*records.list[0]), (std::vector<float>{3, -1, 0}));
  FeatureDescriptor empty;
  empty.changeBase(weights);
  EXPECT_EQ(empty.getSize(), 0);
}

TEST(FeatureDescriptorPca, ProjectsTheCentredValues) {
  Records records;
  records.list.push_back(makeRecord({5, 6, 7, 8}));
  const float mean[] = {1, 2, 3, 4};
  // Two rows of four: after centring, the values are 4, 4, 4, 4, and the rows pick the first and
  // the second.
  const float axes[] = {1, 0, 0, 0, 0, 1, 0, 0};
  records.list[0]->pca(2, mean, axes);
  EXPECT_EQ(valuesOf(*records.list[0]), (std::vector<float>{4, 4}));

  records.list.push_back(makeRecord({1, 2, 3}));
  const float zero[] = {0, 0, 0};
  // Rows that mix values: 1 + 2 + 3 = 6 and 0.5 * 1 - 0.5 * 3 = -1.
  const float base[] = {1, 1, 1, 0.5f, 0, -0.5f};
  records.list[1]->pca(2, zero, base);
  EXPECT_EQ(valuesOf(*records.list[1]), (std::vector<float>{6, -1}));
}

TEST(FeatureDescriptorPca, DimensionOutsideTheValuesChangesNothing) {
  Records records;
  records.list.push_back(makeRecord({5, 6}));
  const float mean[] = {1, 1, 1};
  const float base[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int newDim : {3, 0, -1}) {
    SCOPED_TRACE(newDim);
    testing::internal::CaptureStdout();
    records.list[0]->pca(newDim, mean, base);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "pca: new dimension " + std::to_string(newDim) + " not in 1..2\n");
    EXPECT_EQ(valuesOf(*records.list[0]), (std::vector<float>{5, 6}));
  }
}

TEST(Pca, AppliesToEveryRecordOrToNone) {
  Records records;
  records.list.push_back(makeRecord({1, 2}));
  // The null sits between two records to show that it is skipped without ending the loop.
  records.list.push_back(nullptr);
  records.list.push_back(makeRecord({3, 5}));
  const float mean[] = {1, 1};
  const float base[] = {1, 1};
  pca(records.list, mean, base, 0);
  EXPECT_EQ(valuesOf(*records.list[0]), (std::vector<float>{1, 2}));
  // Centred, the records are 0, 1 and 2, 4; the row of ones sums them to 1 and 6.
  pca(records.list, mean, base, 1);
  EXPECT_EQ(valuesOf(*records.list[0]), (std::vector<float>{1}));
  EXPECT_EQ(valuesOf(*records.list[2]), (std::vector<float>{6}));
}

}  // namespace
}  // namespace regdesc
