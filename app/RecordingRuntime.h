#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/Runtime.h"

namespace tarvolen::app {

// Hands out another runtime's queues and remembers the serial ones by label, so that the command
// can queue a marker behind the work a session put on them.
class RecordingRuntime final : public Runtime {
 public:
  explicit RecordingRuntime(Runtime& base) : base_(base) {}

  DispatchQueue& mainQueue() override { return base_.mainQueue(); }
  std::shared_ptr<DispatchQueue> makeSerialQueue(const std::string& label,
                                                 QualityOfService qos) override {
    auto queue = base_.makeSerialQueue(label, qos);
    std::lock_guard lock(mutex_);
    serial_[label] = queue;
    return queue;
  }
  std::shared_ptr<DispatchQueue> makeConcurrentQueue(const std::string& label,
                                                     QualityOfService qos) override {
    return base_.makeConcurrentQueue(label, qos);
  }
  DispatchQueue& globalQueue(QualityOfService qos) override { return base_.globalQueue(qos); }
  Clock& clock() override { return base_.clock(); }

  // The last serial queue made with that label; null when none was made or it is gone.
  std::shared_ptr<DispatchQueue> serialQueue(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto found = serial_.find(label);
    return found == serial_.end() ? nullptr : found->second.lock();
  }

 private:
  Runtime& base_;
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<DispatchQueue>> serial_;
};

}  // namespace tarvolen::app
