#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backends/linux/AccessibilityBus.h"
#include "backends/linux/AtspiBusRead.h"
#include "backends/linux/AtspiConnection.h"
#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiSnapshots.h"
#include "platform/Accessibility.h"

namespace tarvolen::linux_backend {

// The accessibility interface over AT-SPI2. Role, attribute and action names are those of the
// platform vocabulary; AT-SPI's are translated here. Applications, window lists, every read of a
// walk (`AtspiBusRead`), the other reads (`AtspiRequest`), actions and writes (`AtspiBusWrite`) go
// over libdbus connections of our own (`AtspiBusLinks`), which calls of several threads use at
// once, without any lock. libatspi is not used: its first contact with an application asks it for
// its bus address and its whole structure, which keeps a big GTK application busy for many
// seconds, and its connection gathers every application's change signals.
//
// Nothing is cached between walks: toolkits do not signal every change to a reader (GTK 3 sends
// nothing for a renamed button or an added label), so cached names and children would stay stale
// for the rest of the run. Everything is read afresh. A walk's texts are kept
// until the application's next walk, for the boxes of its hits. What a walk reads ahead of its
// requests, and an application's structure read in one call once it is known to be small, serve
// the walk that read them only, each element's part that element's next request. A call to an
// application that has stopped answering ends after one to four time-outs; the rest of its batch,
// and requests to it in the next two seconds, fail at once.
//
// Password fields never have their text read: their "AXValue" is absent (AXError::noValue).
class AtspiAccessibility final : public Accessibility {
 public:
  AtspiAccessibility();
  ~AtspiAccessibility() override;

  AXElement applicationElement(ProcessID pid) override;
  std::optional<ProcessID> processID(const AXElement& element) override;
  // Each application's requests run with the time-out its caller last set for it; 0 changes
  // nothing.
  AXError setMessagingTimeout(const AXElement& element, double seconds) override;
  AXValue copyAttribute(const AXElement& element, const std::string& attribute) override;
  std::vector<AXValue> copyAttributes(const AXElement& element,
                                      const std::vector<std::string>& attributes) override;
  AXValue copyParameterizedAttribute(const AXElement& element, const std::string& attribute,
                                     const AXValue& parameter) override;
  AXError setAttribute(const AXElement& element, const std::string& attribute,
                       const AXValue& value) override;
  AXError performAction(const AXElement& element, const std::string& action) override;
  // True when the accessibility bus answers; there is nothing to ask the user on this desktop.
  bool isProcessTrusted(bool prompt) override;

  // Whether the accessibility bus answered at construction.
  bool isConnected() const { return connection_.isConnected(); }
  // Why it did not; empty when it did.
  const std::string& unavailableReason() const { return connection_.unavailableReason(); }

 private:
  // The application's windows, with each sheet left out: it is among its window's children.
  AXValue readWindows(const AtspiElement& application, int timeoutMs);
  // Where the element's application is reached, straight where that is safe.
  AtspiRoute routeTo(const AtspiElement& element, int timeoutMs);
  // Appends the sheets that belong to a window to its "AXChildren" among `values`.
  void addSheets(const AtspiElement& element, const AtspiBusRead& read,
                 const std::vector<std::string>& attributes, std::vector<AXValue>& values,
                 int timeoutMs);
  // Keeps the texts read for the boxes asked for later.
  void keepTexts(const AtspiElement& element, const std::vector<std::string>& attributes,
                 const std::vector<AXValue>& values);

  AccessibilityBus bus_;
  AtspiConnection connection_{bus_};
  AtspiSnapshots snapshots_;
};

}  // namespace tarvolen::linux_backend
