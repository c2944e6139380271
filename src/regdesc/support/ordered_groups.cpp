// Groups of items on threads, reported in order.
#include <regdesc/support/ordered_groups.h>

#include <algorithm>

#include <regdesc/support/in_order_completion.h>
#include <regdesc/support/parallel_tasks.h>

namespace regdesc {

std::size_t groupCount(std::size_t items, std::size_t groupSize) {
  // Adding groupSize - 1 rounds up: 17 items by 16 give 32 / 16 = 2. A zero size would divide by
  // zero, so it yields no groups.
  return groupSize == 0 ? 0 : (items + groupSize - 1) / groupSize;
}

void runGroupsInOrder(int threads, std::size_t items, std::size_t groupSize, const GroupWork& work,
                      const GroupWork& report) {
  const std::size_t groups = groupCount(items, groupSize);
  auto bounds = [&](std::size_t g, std::size_t& first, std::size_t& last) {
    first = g * groupSize;
    // Cuts the last group short: with 1003 items by 7, group 143 covers 1001 to 1003.
    last = std::min(first + groupSize, items);
  };
  InOrderCompletion completion(groups, [&](std::size_t g) {
    if (!report) return;
    std::size_t first, last;
    bounds(g, first, last);
    report(g, first, last);
  });
  runParallelTasks(threads, groups, [&](std::size_t g) {
    std::size_t first, last;
    bounds(g, first, last);
    work(g, first, last);
    // Called only after work returns, so a report finds its group's results complete.
    completion.done(g);
  });
}

}  // namespace regdesc
