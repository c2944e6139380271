// Numbered tasks shared among threads.
#include <regdesc/support/parallel_tasks.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace regdesc {

int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Pid 0 asks about the calling thread. If the call fails, the hardware count is used, which may
  // be 0 when unknown and is therefore raised to 1.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int resolveThreads(int requested) {
  if (requested == 0) return availableCores();
  return std::max(1, requested);
}

void runParallelTasks(int threads, std::size_t count, const std::function<void(std::size_t)>& work) {
  // Clamped before the cast, since a negative int would become a huge unsigned count.
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, threads)), count);
  if (workers <= 1) {
    for (std::size_t task = 0; task < count; ++task) work(task);
    return;
  }
  std::atomic<std::size_t> next{0};
  const auto drain = [&] {
    // fetch_add gives each number to one worker; a worker stops at its first number past the end.
    for (std::size_t task = next.fetch_add(1); task < count; task = next.fetch_add(1)) work(task);
  };
  std::vector<std::thread> helpers;
  helpers.reserve(workers - 1);
  for (std::size_t k = 1; k < workers; ++k) {
    // A thread that cannot be started (a process limit) leaves its share to the others.
    try {
      helpers.emplace_back(drain);
    } catch (const std::system_error&) {
      // No task is lost, because tasks belong to the shared counter and not to particular threads.
      break;
    }
  }
  drain();
  // The helpers use next and work by reference, so they must finish before this frame ends.
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace regdesc
