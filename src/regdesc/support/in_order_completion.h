// Work done in numbered groups by several threads, reported in group order: report(g)
// runs for groups 0, 1, 2, ... each as soon as it and every group before it are done,
// whichever thread finishes them, one report at a time. Whatever the reports write comes
// out as one thread working through the groups in order would write it.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace regdesc {

class InOrderCompletion {
 public:
  InOrderCompletion(std::size_t groups, std::function<void(std::size_t group)> report);

  // Marks group as done and reports every group now ready; safe from any thread.
  void done(std::size_t group);

 private:
  std::mutex mutex_;
  std::vector<char> done_;
  std::size_t next_ = 0;
  std::function<void(std::size_t)> report_;
};

}  // namespace regdesc
