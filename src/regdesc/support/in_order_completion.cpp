// Group completion reported in group order.
#include <regdesc/support/in_order_completion.h>

#include <utility>

namespace regdesc {

InOrderCompletion::InOrderCompletion(std::size_t groups, std::function<void(std::size_t)> report)
    : done_(groups, 0), report_(std::move(report)) {}

void InOrderCompletion::done(std::size_t group) {
  // Held while report_ runs, which keeps reports one at a time; a report must therefore not call
  // done on this object.
  std::lock_guard<std::mutex> lock(mutex_);
  if (group >= done_.size() || done_[group] != 0) return;
  done_[group] = 1;
  // next_ is the first unreported group, so a gap stops the loop.
  for (; next_ < done_.size() && done_[next_] != 0; ++next_) report_(next_);
}

}  // namespace regdesc
