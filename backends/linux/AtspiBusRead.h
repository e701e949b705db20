#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backends/linux/AtspiBusFill.h"
#include "backends/linux/AtspiConnection.h"
#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiSnapshots.h"
#include "platform/Accessibility.h"

namespace tarvolen::linux_backend {

// A walk's request for one element, read over our own D-Bus connection without `atspiLock()`, so
// that walks of different applications go on side by side (see `fillNodes`).
//
// A walk reads an element and then each of its children in turn; one request at a time would leave
// the application idle between round trips. So the walk's request for a child reads what the walk
// will ask of the elements it listed after that child too (the next siblings, then the children of
// the parent's next siblings), all their calls at once, and keeps it in the walk's snapshot,
// where it serves the walk's request for that element only. The application's own work per element
// is then the bound, and what is read ahead is what the walk asks for next, within its budget.
//
// A container of more than `kLargeContainer` children gives only the children in view.
class AtspiBusRead {
 public:
  AtspiBusRead(const AtspiElement& element, std::optional<AtspiSnapshotNode> node,
               AtspiConnection& connection, AtspiSnapshots& snapshots, int timeoutMs);

  // Whether every one of `attributes` is of the kinds read here.
  static bool covers(const std::vector<std::string>& attributes);
  std::vector<AXValue> read(const std::vector<std::string>& attributes);

  // Known after `read`: whether the element is a window (a sheet is not), and whether it has more
  // than `kLargeContainer` children.
  bool isWindow() const;
  bool isLargeContainer() const;

 private:
  // Reads the element, and for a walk's request its next siblings with it; false when the
  // application did not answer.
  bool readWithSiblings(AtspiWants need);
  AXValue hidden();

  const AtspiElement& element_;
  std::optional<AtspiSnapshotNode> node_;
  AtspiConnection& connection_;
  AtspiSnapshots& snapshots_;
  int timeoutMs_;
  AtspiRoute route_;
  bool stalled_ = false;
};

}  // namespace tarvolen::linux_backend
