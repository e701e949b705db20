/*
 * Defines the interface for running tasks at once or after a delay. The WorkItem overloads share
 * ownership of the item until its task is gone, and end in the two pure virtual Task overloads.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/WorkItem.h"

namespace tarvolen {

enum class QualityOfService { userInteractive, userInitiated, utility, background };

class DispatchQueue {
 public:
  using Task = std::function<void()>;
  virtual ~DispatchQueue() = default;

  virtual void async(Task task) = 0;
  virtual void asyncAfter(double delaySeconds, Task task) = 0;
  virtual const std::string& label() const = 0;

  void async(std::shared_ptr<WorkItem> item) {
    async([item] { item->perform(); });
  }
  void asyncAfter(double delaySeconds, std::shared_ptr<WorkItem> item) {
    asyncAfter(delaySeconds, [item] { item->perform(); });
  }
};

}  // namespace tarvolen
