#include "backends/linux/AtspiAccessibility.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "backends/linux/AtspiBusRead.h"
#include "backends/linux/AtspiBusTree.h"
#include "backends/linux/AtspiBusWrite.h"
#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiRequest.h"
#include "backends/linux/AtspiRoles.h"

namespace tarvolen::linux_backend {

namespace {

const AtspiElement* atspiElement(const AXElement& element) { return element.as<AtspiElement>(); }

constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
// The registry and the bus daemon answer at once; this bounds a dead bus.
constexpr int kDirectoryTimeoutMs = 1000;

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
  auto busName = applicationBusName(connection_.busLinks(), pid, kDirectoryTimeoutMs);
  if (!busName) return AtspiElement::missingApplication(pid);
  return AtspiElement::make(std::move(*busName), kRootPath, pid);
}

std::optional<ProcessID> AtspiAccessibility::processID(const AXElement& element) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return std::nullopt;
  if (e->pid() != 0) return e->pid();
  if (!e->exists() || !connection_.isConnected()) return std::nullopt;
  return busNameProcess(connection_.busLinks(), e->busName(), kDirectoryTimeoutMs);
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
  int timeoutMs = connection_.callTimeoutMs(e->busName());
  // The snapshot was taken after the last walk's window list was read, so its entry for the
  // application itself is older than every other: a window opened since would be missed.
  auto windowsAt = std::find(attributes.begin(), attributes.end(), "AXWindows");
  const bool startsWalk = windowsAt != attributes.end();
  if (startsWalk) snapshots_.forget(e->busName());
  if (!startsWalk) snapshots_.countRequest(e->busName());
  auto cached = startsWalk ? std::nullopt : snapshots_.take(e->busName(), e->path());

  std::vector<AXValue> values;
  std::vector<std::string> rest = attributes;
  std::optional<AXValue> windows;
  if (startsWalk) {
    windows = readWindows(*e, timeoutMs);
    rest.erase(rest.begin() + (windowsAt - attributes.begin()));
  }
  if (!e->exists()) {
    values.assign(attributes.size(), AXValue(AXError::cannotComplete));
  } else if (!rest.empty() && AtspiBusRead::covers(rest)) {
    AtspiBusRead read(*e, std::move(cached), connection_, snapshots_, timeoutMs);
    values = read.read(rest);
    if (read.isLargeContainer()) snapshots_.noteLargeContainer(e->busName());
    addSheets(*e, read, rest, values, timeoutMs);
  } else if (!rest.empty() && connection_.isStalled(e->busName())) {
    values.assign(rest.size(), AXValue(AXError::cannotComplete));
  } else if (!rest.empty()) {
    // The reads a walk makes go its way; the others (rows, parent, scroll bar) one request's.
    std::vector<std::string> walkReads;
    for (const std::string& a : rest)
      if (AtspiBusRead::covers({a})) walkReads.push_back(a);
    std::vector<AXValue> walkValues;
    if (!walkReads.empty()) {
      AtspiBusRead read(*e, std::move(cached), connection_, snapshots_, timeoutMs);
      walkValues = read.read(walkReads);
      cached.reset();
    }
    AtspiRequest request(*e, routeTo(*e, timeoutMs), timeoutMs, std::move(cached));
    auto walkValue = walkValues.begin();
    for (const std::string& a : rest)
      values.push_back(AtspiBusRead::covers({a}) ? *walkValue++ : request.read(a));
    if (request.stalled()) connection_.noteStalled(e->busName());
  }
  if (windows) values.insert(values.begin() + (windowsAt - attributes.begin()), *windows);
  keepTexts(*e, attributes, values);
  // A walk starts here: whatever is left of the last snapshot is not served past it. The
  // application has just answered, so this wait is for a big tree, not a hung one.
  if (windows && windows->array() && snapshots_.startWalk(e->busName()))
    snapshots_.read(connection_.bus(), e->busName(), timeoutMs);
  return values;
}

AtspiRoute AtspiAccessibility::routeTo(const AtspiElement& element, int timeoutMs) {
  return connection_.route(element.busName(), timeoutMs,
                           snapshots_.mayConnectDirectly(element.busName()));
}

AXValue AtspiAccessibility::readWindows(const AtspiElement& application, int timeoutMs) {
  if (!application.exists() || connection_.isStalled(application.busName()))
    return AXError::cannotComplete;
  auto tops = topLevels(routeTo(application, timeoutMs), timeoutMs);
  if (!tops) {
    connection_.noteStalled(application.busName());
    return AXError::cannotComplete;
  }
  AXArray windows;
  for (std::size_t i = 0; i < tops->size(); ++i) {
    const AtspiTopLevel& top = (*tops)[i];
    // Qt gives a top-level widget that is no main window or dialog the widget's own role (a
    // filler, a text edit); the application's children are its windows all the same. A sheet is
    // listed inside its window only, so that its text is read once.
    if (!isWindowRole(top.role) && !((top.states >> ATSPI_STATE_SHOWING) & 1)) continue;
    if (sheetOwner(*tops, i)) continue;
    windows.push_back(AtspiElement::make(application.busName(), top.path, application.pid()));
  }
  return windows;
}

void AtspiAccessibility::addSheets(const AtspiElement& element, const AtspiBusRead& read,
                                   const std::vector<std::string>& attributes,
                                   std::vector<AXValue>& values, int timeoutMs) {
  auto childrenAt = std::find(attributes.begin(), attributes.end(), "AXChildren");
  if (childrenAt == attributes.end() || !read.isWindow()) return;
  auto* children = std::get_if<AXArray>(&values[childrenAt - attributes.begin()].storage);
  if (!children) return;
  auto tops = topLevels(routeTo(element, timeoutMs), timeoutMs);
  if (!tops) return;
  auto self = std::find_if(tops->begin(), tops->end(),
                           [&](const AtspiTopLevel& t) { return t.path == element.path(); });
  if (self == tops->end()) return;
  for (std::size_t i = 0; i < tops->size(); ++i)
    if (sheetOwner(*tops, i) == static_cast<std::size_t>(self - tops->begin()))
      children->push_back(AtspiElement::make(element.busName(), (*tops)[i].path, element.pid()));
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
  if (!e->exists() || connection_.isStalled(e->busName())) return AXError::cannotComplete;
  int timeoutMs = connection_.callTimeoutMs(e->busName());
  auto kept = snapshots_.keptText(e->busName(), e->path());
  AtspiRequest request(*e, routeTo(*e, timeoutMs), timeoutMs);
  AXValue bounds = request.boundsForRange(*range, kept.get());
  if (request.stalled()) connection_.noteStalled(e->busName());
  return bounds;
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
  if (!AtspiBusWrite::coversWrite(attribute)) return AXError::attributeUnsupported;
  if (!e->exists() || connection_.isStalled(e->busName())) return AXError::cannotComplete;
  int timeoutMs = connection_.callTimeoutMs(e->busName());
  AtspiBusWrite write(*e, routeTo(*e, timeoutMs), timeoutMs,
                      snapshots_.keptText(e->busName(), e->path()));
  AXError result = write.write(attribute, value);
  if (write.stalled()) connection_.noteStalled(e->busName());
  return result;
}

AXError AtspiAccessibility::performAction(const AXElement& element, const std::string& action) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return AXError::illegalArgument;
  if (!connection_.isConnected()) return AXError::apiDisabled;
  if (!AtspiBusWrite::coversAction(action)) return AXError::actionUnsupported;
  if (!e->exists() || connection_.isStalled(e->busName())) return AXError::cannotComplete;
  int timeoutMs = connection_.callTimeoutMs(e->busName());
  AtspiBusWrite write(*e, routeTo(*e, timeoutMs), timeoutMs, nullptr);
  AXError result = write.perform(action);
  if (write.stalled()) connection_.noteStalled(e->busName());
  return result;
}

bool AtspiAccessibility::isProcessTrusted(bool /*prompt*/) { return bus_.answers(); }

}  // namespace tarvolen::linux_backend
