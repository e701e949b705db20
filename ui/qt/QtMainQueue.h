#pragma once

#include <memory>
#include <string>

#include "runtime/DispatchQueue.h"

class QObject;

namespace tarvolen {

// The main queue served by the Qt event loop. Tasks may be queued from any thread; they run on the
// thread that made the queue (the GUI thread), in the order they were queued. Make it after the
// QApplication and destroy it on the same thread; waiting tasks are dropped with it.
class QtMainQueue final : public DispatchQueue {
 public:
  explicit QtMainQueue(std::string label = "main");
  ~QtMainQueue() override;

  void async(Task task) override;
  void asyncAfter(double delaySeconds, Task task) override;
  const std::string& label() const override { return label_; }

 private:
  std::string label_;
  std::unique_ptr<QObject> context_;
};

}  // namespace tarvolen
