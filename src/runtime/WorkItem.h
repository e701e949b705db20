#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace tarvolen {

// A unit of work that can be cancelled before it runs.
class WorkItem {
 public:
  explicit WorkItem(std::function<void()> body) : body_(std::move(body)) {}

  static std::shared_ptr<WorkItem> make(std::function<void()> body) {
    return std::make_shared<WorkItem>(std::move(body));
  }

  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }

  void perform() {
    if (!isCancelled()) body_();
  }

 private:
  std::function<void()> body_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace tarvolen
