/*
 * Checks the group arithmetic and the ordered runner: work callbacks fill one slot per item,
 * report callbacks append those slots to a string without locking, and the string must be the same
 * for each thread count.
 */
#include <regdesc/support/ordered_groups.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace regdesc {
namespace {

TEST(GroupCount, RoundsUpAndHandlesEmpty) {
  EXPECT_EQ(groupCount(0, 16), 0u);
  EXPECT_EQ(groupCount(1, 16), 1u);
  EXPECT_EQ(groupCount(16, 16), 1u);
  EXPECT_EQ(groupCount(17, 16), 2u);
}

// Each item is worked on exactly once, and the reports come in item order with the
// same text for every thread count.
TEST(RunGroupsInOrder, ReportsInItemOrderForEveryThreadCount) {
  // 1003 is not a multiple of 7, so the last of the 144 groups holds only 2 items.
  const std::size_t items = 1003, groupSize = 7;
  std::string expected;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> worked(items);
    // Plain ints suffice: each slot is written by one group and read only by that group's later
    // report.
    std::vector<int> squares(items, -1);
    std::string text;
    runGroupsInOrder(
        threads, items, groupSize,
        [&](std::size_t, std::size_t first, std::size_t last) {
          for (std::size_t i = first; i < last; ++i) {
            ++worked[i];
            squares[i] = static_cast<int>(i * i % 1000);
          }
        },
        [&](std::size_t group, std::size_t first, std::size_t last) {
          text += std::to_string(group) + ":" + std::to_string(first) + "-" + std::to_string(last);
          for (std::size_t i = first; i < last; ++i) text += "," + std::to_string(squares[i]);
          text += ";";
        });
    for (std::size_t i = 0; i < items; ++i) ASSERT_EQ(worked[i].load(), 1) << i;
    // The single-threaded pass comes first and sets the reference text.
    if (expected.empty()) expected = text;
    EXPECT_EQ(text, expected);
  }
  // Group 0 covers 0-7, and the 18 characters end inside the square 25.
  EXPECT_EQ(expected.substr(0, 18), "0:0-7,0,1,4,9,16,2");
}

TEST(RunGroupsInOrder, NoItemsRunsNothing) {
  int calls = 0;
  runGroupsInOrder(2, 0, 8, [&](std::size_t, std::size_t, std::size_t) { ++calls; },
                   [&](std::size_t, std::size_t, std::size_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace regdesc
