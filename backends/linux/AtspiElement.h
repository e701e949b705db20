#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "platform/Accessibility.h"
#include "platform/ProcessID.h"

typedef struct _AtspiAccessible AtspiAccessible;

namespace tarvolen::linux_backend {

// One AT-SPI object, named by bus name and object path; two handles are equal when both match. A
// handle without a bus name stands for an application that is not (yet) on the accessibility bus:
// every request on it fails, as requests to a dead process do.
//
// libatspi's object is made only when a request needs libatspi: libatspi's first contact with an
// application asks it for its whole structure, which keeps a big application busy for minutes.
class AtspiElement final : public AXElementRef {
 public:
  // Takes over one reference of `accessible` (may be null).
  AtspiElement(AtspiAccessible* accessible, ProcessID pid);
  AtspiElement(std::string busName, std::string path, ProcessID pid);
  ~AtspiElement() override;
  AtspiElement(const AtspiElement&) = delete;
  AtspiElement& operator=(const AtspiElement&) = delete;

  // Wraps a new reference; null gives an empty AXElement.
  static AXElement make(AtspiAccessible* accessible, ProcessID pid);
  static AXElement make(std::string busName, std::string path, ProcessID pid);
  static AXElement missingApplication(ProcessID pid);

  // libatspi's object, made on first use; null for a missing application. Not under `atspiLock()`.
  AtspiAccessible* accessible() const;
  bool exists() const { return !busName_.empty(); }
  // The process the element was reached from; 0 when unknown.
  ProcessID pid() const { return pid_; }
  const std::string& busName() const { return busName_; }
  const std::string& path() const { return path_; }

  bool equals(const AXElementRef& other) const override;
  std::size_t hash() const override;

 private:
  mutable std::once_flag made_;
  mutable AtspiAccessible* accessible_ = nullptr;
  ProcessID pid_;
  std::string busName_;
  std::string path_;
};

}  // namespace tarvolen::linux_backend
