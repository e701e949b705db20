#pragma once

#include <cstddef>
#include <string>

#include "platform/Accessibility.h"
#include "platform/ProcessID.h"

typedef struct _AtspiAccessible AtspiAccessible;

namespace tarvolen::linux_backend {

// One AT-SPI object. Two handles are equal when they name the same bus name and object path. A
// handle without an object stands for an application that is not (yet) on the accessibility bus:
// every request on it fails, as requests to a dead process do.
class AtspiElement final : public AXElementRef {
 public:
  // Takes over one reference of `accessible` (may be null).
  AtspiElement(AtspiAccessible* accessible, ProcessID pid);
  ~AtspiElement() override;
  AtspiElement(const AtspiElement&) = delete;
  AtspiElement& operator=(const AtspiElement&) = delete;

  // Wraps a new reference; null gives an empty AXElement.
  static AXElement make(AtspiAccessible* accessible, ProcessID pid);
  static AXElement missingApplication(ProcessID pid);

  AtspiAccessible* accessible() const { return accessible_; }
  // The process the element was reached from; 0 when unknown.
  ProcessID pid() const { return pid_; }
  const std::string& busName() const { return busName_; }
  const std::string& path() const { return path_; }

  bool equals(const AXElementRef& other) const override;
  std::size_t hash() const override;

 private:
  AtspiAccessible* accessible_;
  ProcessID pid_;
  std::string busName_;
  std::string path_;
};

}  // namespace tarvolen::linux_backend
