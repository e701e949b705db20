#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/DispatchQueue.h"

namespace tarvolen {

// Counts outstanding work; every notification is queued once the count returns to zero. Safe from any
// thread. Hold it through a shared_ptr when work on other queues leaves it.
class DispatchGroup {
 public:
  void enter();
  void leave();
  // Queues `task` on `queue` as soon as nothing is outstanding (at once when nothing is).
  void notify(DispatchQueue& queue, DispatchQueue::Task task);

 private:
  void fireLocked(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  int count_ = 0;
  std::vector<std::pair<DispatchQueue*, DispatchQueue::Task>> waiting_;
};

}  // namespace tarvolen
