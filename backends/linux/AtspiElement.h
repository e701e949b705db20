#pragma once

#include <cstddef>
#include <string>

#include "platform/Accessibility.h"
#include "platform/ProcessID.h"

namespace tarvolen::linux_backend {

// One AT-SPI object: the bus name of its application and its object path. Two handles are equal
// when they name the same object. A handle without a bus name stands for an application that is
// not (yet) on the accessibility bus: every request on it fails, as requests to a dead process do.
class AtspiElement final : public AXElementRef {
 public:
  AtspiElement(std::string busName, std::string path, ProcessID pid);

  // Null (AT-SPI's null path or an empty name) gives an empty AXElement.
  static AXElement make(const std::string& busName, const std::string& path, ProcessID pid);
  static AXElement missingApplication(ProcessID pid);

  bool isMissing() const { return busName_.empty(); }
  // The process the element was reached from; 0 when unknown.
  ProcessID pid() const { return pid_; }
  const std::string& busName() const { return busName_; }
  const std::string& path() const { return path_; }

  bool equals(const AXElementRef& other) const override;
  std::size_t hash() const override;

 private:
  std::string busName_;
  std::string path_;
  ProcessID pid_;
};

}  // namespace tarvolen::linux_backend
