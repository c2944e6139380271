// Work shared among threads: numbered tasks handed out in increasing order to a fixed
// number of workers, the calling thread being one of them. Used by the tool to describe
// regions and to run the jobs of a batch side by side.
#pragma once

#include <cstddef>
#include <functional>

namespace regdesc {

// The processors this process may run on (its CPU affinity), at least 1.
int availableCores();

// The worker count a --threads value asks for: 0 means availableCores(); negative
// values count as 1.
int resolveThreads(int requested);

// The most threads a caller may ask for: beyond it a request is a mistake, not a machine.
constexpr int max_thread_count = 1024;

// Runs work(task) for every task 0 .. count - 1, each exactly once, on min(threads,
// count) workers, and returns when all have run. A worker takes the lowest task not yet
// taken, so tasks start in increasing order. With one worker everything runs on the
// calling thread. If threads cannot be started, the calling thread does the rest.
void runParallelTasks(int threads, std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace regdesc
