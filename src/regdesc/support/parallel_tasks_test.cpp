/*
 * Checks that each task runs once whatever the thread and task counts, that a single worker stays
 * on the caller's thread, that two workers really share the load, and how a requested thread count
 * is resolved.
 */
#include <regdesc/support/parallel_tasks.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace regdesc {
namespace {

TEST(RunParallelTasks, RunsEveryTaskExactlyOnce) {
  struct Case { int threads; std::size_t count; };
  // Includes no tasks, fewer tasks than threads, and thread counts of 0 and -2, which both run as
  // one worker.
  const Case cases[] = {{1, 0}, {1, 5}, {2, 0}, {2, 1}, {2, 7}, {3, 1000}, {8, 3}, {0, 10}, {-2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " tasks");
    std::vector<std::atomic<int>> runs(c.count);
    runParallelTasks(c.threads, c.count, [&](std::size_t task) { ++runs[task]; });
    for (std::size_t task = 0; task < c.count; ++task) EXPECT_EQ(runs[task].load(), 1) << task;
  }
}

TEST(RunParallelTasks, OneWorkerRunsInOrderOnTheCallingThread) {
  // Needs no lock, as one worker means no other thread touches it.
  std::vector<std::size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  runParallelTasks(1, 6, [&](std::size_t task) {
    order.push_back(task);
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(elsewhere);
}

TEST(RunParallelTasks, SeveralWorkersShareTheTasks) {
  // Every task waits until a second worker has shown up (giving up after 10 s), so with
  // two workers both take part.
  std::mutex mutex;
  std::set<std::thread::id> workers;
  // Atomic because the waiting loop reads it outside the mutex that guards the set.
  std::atomic<int> seen{0};
  runParallelTasks(2, 2, [&](std::size_t) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (workers.insert(std::this_thread::get_id()).second) ++seen;
    }
    // The limit turns a missing second worker into a failed check instead of an endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  });
  EXPECT_EQ(workers.size(), 2u);
}

TEST(ResolveThreads, ZeroMeansEveryAvailableCore) {
  EXPECT_GE(availableCores(), 1);
  // The count depends on the machine, so it is compared with a second query, not a number.
  EXPECT_EQ(resolveThreads(0), availableCores());
  EXPECT_EQ(resolveThreads(3), 3);
  EXPECT_EQ(resolveThreads(-1), 1);
}

}  // namespace
}  // namespace regdesc
