#include "backends/linux/AtspiElement.h"

#include <atspi/atspi.h>

#include <functional>
#include <memory>

#include "backends/linux/AtspiLock.h"

// libatspi's own way from a bus name and object path to its object (what every reply naming an
// object goes through). It is exported but not declared in libatspi's headers; there is no public
// way to make an object from a path without asking the application again.
extern "C" AtspiAccessible* _atspi_ref_accessible(const char* app, const char* path);

namespace tarvolen::linux_backend {

AtspiElement::AtspiElement(AtspiAccessible* accessible, ProcessID pid)
    : accessible_(accessible), pid_(pid) {
  std::call_once(made_, [] {});
  if (!accessible_) return;
  AtspiObject* object = ATSPI_OBJECT(accessible_);
  if (object->app && object->app->bus_name) busName_ = object->app->bus_name;
  if (object->path) path_ = object->path;
}

AtspiElement::AtspiElement(std::string busName, std::string path, ProcessID pid)
    : pid_(pid), busName_(std::move(busName)), path_(std::move(path)) {}

AtspiElement::~AtspiElement() {
  if (!accessible_) return;
  std::lock_guard lock(atspiLock());
  g_object_unref(accessible_);
}

AtspiAccessible* AtspiElement::accessible() const {
  std::call_once(made_, [this] {
    if (!exists()) return;
    std::lock_guard lock(atspiLock());
    accessible_ = _atspi_ref_accessible(busName_.c_str(), path_.c_str());
  });
  return accessible_;
}

AXElement AtspiElement::make(AtspiAccessible* accessible, ProcessID pid) {
  if (!accessible) return AXElement();
  std::lock_guard lock(atspiLock());
  g_object_ref(accessible);
  return AXElement(std::make_shared<const AtspiElement>(accessible, pid));
}

AXElement AtspiElement::make(std::string busName, std::string path, ProcessID pid) {
  if (busName.empty() || path.empty() || path == "/org/a11y/atspi/null") return AXElement();
  return AXElement(std::make_shared<const AtspiElement>(std::move(busName), std::move(path), pid));
}

AXElement AtspiElement::missingApplication(ProcessID pid) {
  return AXElement(std::make_shared<const AtspiElement>(nullptr, pid));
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
