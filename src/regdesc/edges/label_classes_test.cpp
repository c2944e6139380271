/*
 * Checks both ways of merging labels on tables small enough to trace by hand. The table rule is
 * given ready-made equivalence and status vectors, while the forest is grown through add and then
 * joined step by step, so each expectation depends on the joins before it.
 */
#include <regdesc/edges/label_classes.h>

#include <gtest/gtest.h>

#include <vector>

namespace regdesc {
namespace {

TEST(UpdateLabels, KeepsSmallerRepresentativeAndSpreadsStrength) {
  // Labels 1..4: {1, 3} weak with representative 1, {2} strong, {4} weak.
  std::vector<int> equivalence = {0, 1, 2, 1, 4};
  std::vector<int> status = {0, label_weak, label_strong, label_weak, label_weak};
  int current = 2;
  // Label 3 resolves to 1 and current is 2, so lo = 1 and hi = 2; status[2] is strong, which turns
  // labels 1, 2 and 3 strong.
  updateLabels(equivalence, status, current, 3);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(equivalence, (std::vector<int>{0, 1, 1, 1, 4}));
  EXPECT_EQ(status, (std::vector<int>{0, label_strong, label_strong, label_strong, label_weak}));

  // Two weak classes: representatives merge, nothing becomes strong.
  std::vector<int> weakEq = {0, 1, 2, 2};
  std::vector<int> weakStatus = {0, label_weak, label_weak, label_weak};
  current = 2;
  updateLabels(weakEq, weakStatus, current, 1);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(weakEq, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(weakStatus, (std::vector<int>{0, label_weak, label_weak, label_weak}));
}

TEST(UpdateLabels, IgnoresLabelsOutsideTheTables) {
  std::vector<int> equivalence = {0, 1, 2};
  std::vector<int> status = {0, label_weak, label_weak};
  int current = 1;
  // 7 lies past the three entries; -1 is refused before the cast to an unsigned index.
  updateLabels(equivalence, status, current, 7);
  updateLabels(equivalence, status, current, -1);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(equivalence, (std::vector<int>{0, 1, 2}));
}

TEST(LabelClasses, SmallestLabelRepresentsTheClassAndStrengthSpreads) {
  LabelClasses classes;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(classes.add(i == 3), i + 1);  // label 4 strong
  classes.join(5, 6);
  classes.join(3, 6);
  EXPECT_EQ(classes.find(5), 3);
  EXPECT_EQ(classes.find(6), 3);
  EXPECT_FALSE(classes.isStrong(6));
  // Label 5 resolves to root 3, so 4 is linked below 3 and its strength moves to 3, where label 6
  // finds it.
  classes.join(4, 5);  // 4 is strong
  EXPECT_EQ(classes.find(4), 3);
  EXPECT_TRUE(classes.isStrong(6));
  EXPECT_FALSE(classes.isStrong(1));
  classes.markStrong(2);
  EXPECT_TRUE(classes.isStrong(2));
  EXPECT_EQ(classes.count(), 6);
}

}  // namespace
}  // namespace regdesc
