/*
 * Checks the forest's counts, ranks and parent links by reading nodes directly. The joins build on
 * each other, so their order matters, and find may re-parent the element it is asked about.
 */
#include <regdesc/segments/disjoint_set.h>

#include <gtest/gtest.h>

namespace regdesc {
namespace {

TEST(Universe, StartsWithSingletons) {
  universe forest(4);
  EXPECT_EQ(forest.sets, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(forest.find(i), i);
    EXPECT_EQ(forest.size(i), 1);
    EXPECT_EQ(forest.nodes[i].rank, 0);
  }
  EXPECT_EQ(universe(0).sets, 0);
  EXPECT_EQ(universe(-3).sets, 0);
}

TEST(Universe, JoinByRankAndSize) {
  universe forest(4);
  forest.join(0, 1);  // equal ranks: 1 becomes the root and grows
  EXPECT_EQ(forest.find(0), 1);
  EXPECT_EQ(forest.nodes[1].rank, 1);
  EXPECT_EQ(forest.size(1), 2);
  // Root 1 has rank 1 and element 2 has rank 0, so 1 stays root and its rank does not grow.
  forest.join(1, 2);  // higher rank stays root
  EXPECT_EQ(forest.find(2), 1);
  EXPECT_EQ(forest.size(1), 3);
  EXPECT_EQ(forest.nodes[1].rank, 1);
  EXPECT_EQ(forest.sets, 2);
}

TEST(Universe, FindReparentsOnlyTheQueriedElement) {
  universe forest(4);
  // A chain 0 -> 1 -> 2 -> 3 built by hand.
  forest.nodes[0].parent = 1;
  forest.nodes[1].parent = 2;
  forest.nodes[2].parent = 3;
  EXPECT_EQ(forest.find(0), 3);
  // Element 0 now skips to root 3, while element 1, passed on the way, still points to 2.
  EXPECT_EQ(forest.nodes[0].parent, 3);
  EXPECT_EQ(forest.nodes[1].parent, 2);
}

}  // namespace
}  // namespace regdesc
