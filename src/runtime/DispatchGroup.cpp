/*
 * Keeps a count of open work and a list of notifications, which go to their queues when the count
 * is zero.
 */
#include "runtime/DispatchGroup.h"

#include <cstdio>
#include <cstdlib>

namespace tarvolen {

void DispatchGroup::enter() {
  std::lock_guard lock(mutex_);
  ++count_;
}

void DispatchGroup::leave() {
  std::unique_lock lock(mutex_);
  if (count_ == 0) {
    std::fprintf(stderr, "Tarvolen: unbalanced DispatchGroup::leave\n");
    std::abort();
  }
  if (--count_ == 0) fireLocked(lock);
}

void DispatchGroup::notify(DispatchQueue& queue, DispatchQueue::Task task) {
  std::unique_lock lock(mutex_);
  waiting_.emplace_back(&queue, std::move(task));
  if (count_ == 0) fireLocked(lock);
}

// Takes the list and unlocks before queuing, so a queue's `async` never runs under this mutex.
// Each notification fires once.
void DispatchGroup::fireLocked(std::unique_lock<std::mutex>& lock) {
  auto ready = std::move(waiting_);
  waiting_.clear();
  lock.unlock();
  for (auto& [queue, task] : ready) queue->async(std::move(task));
}

}  // namespace tarvolen
