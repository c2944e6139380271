/*
 * Checks that reports follow group order and not finishing order, first with a scripted sequence
 * on one thread, then with groups finished by several threads. Both record what the callback
 * receives and compare the whole record.
 */
#include <regdesc/support/in_order_completion.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <regdesc/support/parallel_tasks.h>

namespace regdesc {
namespace {

TEST(InOrderCompletion, ReportsInGroupOrderWhateverOrderGroupsFinish) {
  std::vector<std::size_t> reported;
  InOrderCompletion completion(5, [&](std::size_t g) { reported.push_back(g); });
  completion.done(3);
  completion.done(1);
  EXPECT_TRUE(reported.empty());  // group 0 is still running
  // Group 0 also releases the waiting group 1; group 2 is missing, so 3 keeps waiting.
  completion.done(0);
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));
  completion.done(2);
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2, 3}));
  completion.done(2);  // a second report of a group, or one beyond the count, changes nothing
  completion.done(9);
  completion.done(4);
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(InOrderCompletion, ThreadsWriteTheTextOfOneThread) {
  const std::size_t groups = 200;
  std::string expected;
  for (std::size_t g = 0; g < groups; ++g) expected += std::to_string(g) + ",";
  for (const int threads : {1, 2, 4}) {
    std::string text;
    // The callback appends to text without a lock of its own, because done calls it with the mutex
    // held.
    InOrderCompletion completion(groups, [&](std::size_t g) { text += std::to_string(g) + ","; });
    runParallelTasks(threads, groups, [&](std::size_t g) { completion.done(g); });
    EXPECT_EQ(text, expected) << threads << " threads";
  }
}

}  // namespace
}  // namespace regdesc
