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
// platform vocabulary; AT-SPI's are translated here. Every element a walk's snapshot holds is read
// over a GDBus connection of our own, which calls of several threads share at once; everything else
// goes through libatspi, which is not thread-safe, so those requests are serialised by
// `atspiLock()`, one request (all attributes of a batch) at a time.
//
// libatspi's client cache (ATSPI_CACHE_ALL) stays off: toolkits do not signal every change to a
// reader (GTK 3 sends nothing for a renamed button or an added label), so cached names and children
// would stay stale for the rest of the run. Everything is read afresh; libatspi keeps only the
// interface lists. A walk's texts are kept until the application's next walk, for the boxes of its
// hits. A walk's structure (role, names, states, children) is read once when it asks for
// an application's "AXWindows", in one request to the application, and each element's part serves
// that element's next request only; extents and texts are always read live. A call to an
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
  // The D-Bus call time-out of libatspi is process-wide, so the shortest time-out ever asked for is
  // the one in force for every element; 0 (the default) does not lengthen it again.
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

  // Whether libatspi reached the accessibility bus at construction.
  bool isConnected() const { return connection_.isConnected(); }
  // Why it did not; empty when it did.
  const std::string& unavailableReason() const { return connection_.unavailableReason(); }

 private:
  // The application's windows, with each sheet left out: it is among its window's children.
  AXValue readWindows(const AtspiElement& application, int timeoutMs);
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
