#pragma once

#include <cstddef>
#include <string>

#include "platform/Accessibility.h"
#include "platform/ProcessID.h"

namespace tarvolen::linux_backend {

// One AT-SPI object, named by bus name and object path; two handles are equal when both match. A
// handle without a bus name stands for an application that is not (yet) on the accessibility bus:
// every request on it fails, as requests to a dead process do.
//
// Every request goes over our own connections by bus name and path; no libatspi object is made:
// libatspi's first contact with an application asks it for its whole structure, which keeps a big
// application busy for minutes.
class AtspiElement final : public AXElementRef {
 public:
  AtspiElement(std::string busName, std::string path, ProcessID pid);
  // An application that is not on the accessibility bus.
  explicit AtspiElement(ProcessID pid) : pid_(pid) {}

  // Null for no object (an empty or null path): an empty AXElement.
  static AXElement make(std::string busName, std::string path, ProcessID pid);
  static AXElement missingApplication(ProcessID pid);

  bool exists() const { return !busName_.empty(); }
  // The process the element was reached from; 0 when unknown.
  ProcessID pid() const { return pid_; }
  const std::string& busName() const { return busName_; }
  const std::string& path() const { return path_; }

  bool equals(const AXElementRef& other) const override;
  std::size_t hash() const override;

 private:
  ProcessID pid_;
  std::string busName_;
  std::string path_;
};

}  // namespace tarvolen::linux_backend
