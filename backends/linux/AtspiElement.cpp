#include "backends/linux/AtspiElement.h"

#include <functional>
#include <memory>

namespace tarvolen::linux_backend {

AtspiElement::AtspiElement(std::string busName, std::string path, ProcessID pid)
    : pid_(pid), busName_(std::move(busName)), path_(std::move(path)) {}

AXElement AtspiElement::make(std::string busName, std::string path, ProcessID pid) {
  if (busName.empty() || path.empty() || path == "/org/a11y/atspi/null") return AXElement();
  return AXElement(std::make_shared<const AtspiElement>(std::move(busName), std::move(path), pid));
}

AXElement AtspiElement::missingApplication(ProcessID pid) {
  return AXElement(std::make_shared<const AtspiElement>(pid));
}

bool AtspiElement::equals(const AXElementRef& other) const {
  const auto* o = dynamic_cast<const AtspiElement*>(&other);
  if (!o) return false;
  if (!exists() || !o->exists()) return !exists() && !o->exists() && pid_ == o->pid_;
  return busName_ == o->busName_ && path_ == o->path_;
}

std::size_t AtspiElement::hash() const {
  if (!exists()) return std::hash<ProcessID>()(pid_);
  return std::hash<std::string>()(busName_) * 31 + std::hash<std::string>()(path_);
}

}  // namespace tarvolen::linux_backend
