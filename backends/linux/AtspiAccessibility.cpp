#include "backends/linux/AtspiAccessibility.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiLock.h"
#include "backends/linux/AtspiRequest.h"
#include "backends/linux/AtspiSnapshotRead.h"

namespace tarvolen::linux_backend {

namespace {

const AtspiElement* atspiElement(const AXElement& element) { return element.as<AtspiElement>(); }

}  // namespace

void AtspiAccessibility::keepTexts(const AtspiElement& element,
                                   const std::vector<std::string>& attributes,
                                   const std::vector<AXValue>& values) {
  for (std::size_t i = 0; i < attributes.size() && i < values.size(); ++i)
    if (const std::string* text = attributes[i] == "AXValue" ? values[i].string() : nullptr)
      snapshots_.keepText(element.busName(), element.path(), *text);
}

AtspiAccessibility::AtspiAccessibility() = default;

AtspiAccessibility::~AtspiAccessibility() = default;

AXElement AtspiAccessibility::applicationElement(ProcessID pid) {
  if (!connection_.isConnected()) return AtspiElement::missingApplication(pid);
  std::lock_guard lock(atspiLock());
  connection_.drainEvents();
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (!desktop) return AtspiElement::missingApplication(pid);
  AXElement found;
  GError* error = nullptr;
  int count = atspi_accessible_get_child_count(desktop, &error);
  g_clear_error(&error);
  for (int i = 0; i < count && !found; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
    g_clear_error(&error);
    if (!app) continue;
    guint appPid = atspi_accessible_get_process_id(app, &error);
    g_clear_error(&error);
    if (static_cast<ProcessID>(appPid) == pid) {
      found = AXElement(std::make_shared<const AtspiElement>(app, pid));
    } else {
      g_object_unref(app);
    }
  }
  g_object_unref(desktop);
  return found ? found : AtspiElement::missingApplication(pid);
}

std::optional<ProcessID> AtspiAccessibility::processID(const AXElement& element) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return std::nullopt;
  if (e->pid() != 0) return e->pid();
  if (!e->accessible()) return std::nullopt;
  std::lock_guard lock(atspiLock());
  GError* error = nullptr;
  guint pid = atspi_accessible_get_process_id(e->accessible(), &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  return static_cast<ProcessID>(pid);
}

AXError AtspiAccessibility::setMessagingTimeout(const AXElement& element, double seconds) {
  if (!atspiElement(element)) return AXError::illegalArgument;
  if (seconds < 0 || !std::isfinite(seconds)) return AXError::illegalArgument;
  if (seconds == 0 || !connection_.isConnected()) return AXError::success;
  const AtspiElement* e = atspiElement(element);
  if (e->busName().empty()) return AXError::success;
  connection_.setCallTimeout(e->busName(),
                             std::max(1, static_cast<int>(std::lround(seconds * 1000))));
  return AXError::success;
}

AXValue AtspiAccessibility::copyAttribute(const AXElement& element, const std::string& attribute) {
  std::vector<AXValue> values = copyAttributes(element, {attribute});
  if (values.empty()) return AXError::illegalArgument;
  return values.front();
}

std::vector<AXValue> AtspiAccessibility::copyAttributes(
    const AXElement& element, const std::vector<std::string>& attributes) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return {};
  if (!connection_.isConnected())
    return std::vector<AXValue>(attributes.size(), AXValue(AXError::apiDisabled));
  std::vector<AXValue> values;
  values.reserve(attributes.size());
  bool windowsRead = false;
  int timeoutMs = connection_.callTimeoutMs(e->busName());
  // The snapshot was taken after the last walk's window list was read, so its entry for the
  // application itself is older than every other: a window opened since would be missed.
  bool startsWalk =
      std::find(attributes.begin(), attributes.end(), "AXWindows") != attributes.end();
  if (startsWalk) snapshots_.forget(e->busName());
  if (!startsWalk) snapshots_.countRequest(e->busName());
  auto cached = startsWalk ? std::nullopt : snapshots_.take(e->busName(), e->path());
  if (cached) {
    AtspiSnapshotRead read(*e, *cached, connection_, timeoutMs);
    if (read.canRead(attributes)) {
      values = read.read(attributes);
      keepTexts(*e, attributes, values);
      return values;
    }
  }
  {
    std::lock_guard lock(atspiLock());
    connection_.drainEvents();
    connection_.applyCallTimeout(timeoutMs);
    AtspiRequest request(*e, connection_, timeoutMs, std::move(cached));
    for (const std::string& attribute : attributes) {
      values.push_back(request.read(attribute));
      if (attribute == "AXWindows" && values.back().array()) windowsRead = true;
    }
    keepTexts(*e, attributes, values);
  }
  // A walk starts here: whatever is left of the last snapshot is not served past it. Read without
  // the lock: other applications' requests go on while this one builds its reply. The application
  // has just answered, so this wait is for a big tree, not a hung one.
  if (windowsRead && snapshots_.startWalk(e->busName()))
    snapshots_.read(connection_.bus(), e->busName(), timeoutMs);
  return values;
}

AXValue AtspiAccessibility::copyParameterizedAttribute(const AXElement& element,
                                                       const std::string& attribute,
                                                       const AXValue& parameter) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return AXError::illegalArgument;
  if (attribute != "AXBoundsForRange") return AXError::parameterizedAttributeUnsupported;
  const AXRange* range = parameter.range();
  if (!range) return AXError::illegalArgument;
  if (!connection_.isConnected()) return AXError::apiDisabled;
  std::lock_guard lock(atspiLock());
  connection_.drainEvents();
  int timeoutMs = connection_.callTimeoutMs(e->busName());
  connection_.applyCallTimeout(timeoutMs);
  AtspiRequest request(*e, connection_, timeoutMs);
  auto kept = snapshots_.keptText(e->busName(), e->path());
  return request.boundsForRange(*range, kept.get());
}

AXError AtspiAccessibility::setAttribute(const AXElement& element, const std::string& attribute,
                                         const AXValue& value) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return AXError::illegalArgument;
  if (attribute == "AXManualAccessibility" || attribute == "AXEnhancedUserInterface") {
    const bool* on = value.boolean();
    if (!on) return AXError::illegalArgument;
    // There is no per-application switch on this desktop: the session's one switch stands for all,
    // and it is never switched off again because other assistive software may rely on it.
    if (attribute == "AXManualAccessibility" && *on)
      return bus_.enable() ? AXError::success : AXError::cannotComplete;
    return AXError::success;
  }
  if (!connection_.isConnected()) return AXError::apiDisabled;
  std::lock_guard lock(atspiLock());
  connection_.drainEvents();
  int timeoutMs = connection_.callTimeoutMs(e->busName());
  connection_.applyCallTimeout(timeoutMs);
  AtspiRequest request(*e, connection_, timeoutMs);
  return request.write(attribute, value);
}

AXError AtspiAccessibility::performAction(const AXElement& element, const std::string& action) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return AXError::illegalArgument;
  if (!connection_.isConnected()) return AXError::apiDisabled;
  std::lock_guard lock(atspiLock());
  connection_.drainEvents();
  int timeoutMs = connection_.callTimeoutMs(e->busName());
  connection_.applyCallTimeout(timeoutMs);
  AtspiRequest request(*e, connection_, timeoutMs);
  return request.perform(action);
}

bool AtspiAccessibility::isProcessTrusted(bool /*prompt*/) { return bus_.answers(); }

}  // namespace tarvolen::linux_backend
