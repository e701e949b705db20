#include "backends/linux/AtspiElement.h"

#include <atspi/atspi.h>

#include <functional>
#include <memory>

#include "backends/linux/AtspiLock.h"

namespace tarvolen::linux_backend {

AtspiElement::AtspiElement(AtspiAccessible* accessible, ProcessID pid)
    : accessible_(accessible), pid_(pid) {
  if (!accessible_) return;
  AtspiObject* object = ATSPI_OBJECT(accessible_);
  if (object->app && object->app->bus_name) busName_ = object->app->bus_name;
  if (object->path) path_ = object->path;
}

AtspiElement::~AtspiElement() {
  if (!accessible_) return;
  std::lock_guard lock(atspiLock());
  g_object_unref(accessible_);
}

AXElement AtspiElement::make(AtspiAccessible* accessible, ProcessID pid) {
  if (!accessible) return AXElement();
  std::lock_guard lock(atspiLock());
  g_object_ref(accessible);
  return AXElement(std::make_shared<const AtspiElement>(accessible, pid));
}

AXElement AtspiElement::missingApplication(ProcessID pid) {
  return AXElement(std::make_shared<const AtspiElement>(nullptr, pid));
}

bool AtspiElement::equals(const AXElementRef& other) const {
  const auto* o = dynamic_cast<const AtspiElement*>(&other);
  if (!o) return false;
  if (!accessible_ || !o->accessible_) return !accessible_ && !o->accessible_ && pid_ == o->pid_;
  return busName_ == o->busName_ && path_ == o->path_;
}

std::size_t AtspiElement::hash() const {
  if (!accessible_) return std::hash<ProcessID>()(pid_);
  return std::hash<std::string>()(busName_) * 31 + std::hash<std::string>()(path_);
}

}  // namespace tarvolen::linux_backend
