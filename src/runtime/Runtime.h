#pragma once

#include <memory>
#include <string>

#include "runtime/Clock.h"
#include "runtime/DispatchQueue.h"

namespace tarvolen {

// Everything the logic needs of time and threads. The application runs it on its event loop and thread
// pools; unit tests run it on a manual dispatcher with a virtual clock.
class Runtime {
 public:
  virtual ~Runtime() = default;

  virtual DispatchQueue& mainQueue() = 0;
  virtual std::shared_ptr<DispatchQueue> makeSerialQueue(const std::string& label,
                                                         QualityOfService qos) = 0;
  virtual std::shared_ptr<DispatchQueue> makeConcurrentQueue(const std::string& label,
                                                             QualityOfService qos) = 0;
  // A shared background queue of the given priority.
  virtual DispatchQueue& globalQueue(QualityOfService qos) = 0;
  virtual Clock& clock() = 0;

  TimePoint now() { return clock().now(); }
};

}  // namespace tarvolen
