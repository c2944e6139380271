/*
 * Checks findNearestNeighbor on small hand-made lists whose distances can be worked out by eye.
 * makeRecord builds each record from its values and variance, and Records releases those put in a
 * list.
 */
#include <gtest/gtest.h>

#include <vector>

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {
namespace {

struct Records {
  FeatureList list;
  ~Records() { deleteDescriptors(list); }
};

// The caller owns the result.
FeatureDescriptor* makeRecord(std::vector<float> values, float var = 0) {
  auto* record = new FeatureDescriptor();
  record->allocVec(static_cast<int>(values.size()));
  std::copy(values.begin(), values.end(), record->vec);
  record->setVar(var);
  return record;
}

TEST(FindNearestNeighbor, EmptyListFindsNothing) {
  FeatureDescriptor query;
  int index = 7;
  float distance = 0;
  // With dim 0 the query needs no values, so the empty list alone decides the result.
  query.findNearestNeighbor(FeatureList(), 0, index, distance);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(distance, 4e10f);
}

TEST(FindNearestNeighbor, SquaredDistancePlusBothVariances) {
  Records records;
  records.list.push_back(makeRecord({0, 0, 9}));
  records.list.push_back(nullptr);
  records.list.push_back(makeRecord({3, 4, 9}, 0.5f));
  records.list.push_back(makeRecord({1, 1, -9}, 100));
  const std::unique_ptr<FeatureDescriptor> query(makeRecord({3, 3, 0}, 0.25f));
  int index = 0;
  float distance = 0;
  // With dim 2 the third values are ignored. The distances are 18.25, 1.75 and 108.25, and the
  // null entry still takes up index 1, so the answer is 2.
  query->findNearestNeighbor(records.list, 2, index, distance);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(distance, 0.25f + 0.5f + 1);
}

TEST(FindNearestNeighbor, EqualDistancesKeepTheEarlierRecord) {
  Records records;
  records.list.push_back(makeRecord({1, 0}));
  records.list.push_back(makeRecord({-1, 0}));
  records.list.push_back(makeRecord({0, 1}));
  const std::unique_ptr<FeatureDescriptor> query(makeRecord({0, 0}));
  int index = 0;
  float distance = 0;
  // All three squared distances are 1, and only a strictly smaller one replaces the first.
  query->findNearestNeighbor(records.list, 2, index, distance);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(distance, 1.0f);
}

TEST(FindNearestNeighbor, TheRecordItselfCountsAndShortRecordsAreSkipped) {
  Records records;
  records.list.push_back(makeRecord({5}));
  records.list.push_back(makeRecord({1, 2, 3}, 2));
  int index = 0;
  float distance = 0;
  // The record's distance to itself is 0 plus its variance twice: 2 + 2 = 4.
  records.list[1]->findNearestNeighbor(records.list, 3, index, distance);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(distance, 4.0f);
  // Here the query itself is too short for dim 3, so nothing is compared.
  records.list[0]->findNearestNeighbor(records.list, 3, index, distance);
  EXPECT_EQ(index, -1);
}

}  // namespace
}  // namespace regdesc
