#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backends/linux/AtspiConnection.h"
#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiSnapshots.h"
#include "platform/Accessibility.h"

namespace tarvolen::linux_backend {

// A walk's request for an element whose structure the walk's snapshot holds: names, role and
// children come from the snapshot, and the live parts (extents and text) are asked for at once over
// our own D-Bus connection, without `atspiLock()`, so that walks of different applications go on
// side by side.
class AtspiSnapshotRead {
 public:
  AtspiSnapshotRead(const AtspiElement& element, const AtspiSnapshotNode& node,
                    AtspiConnection& connection, int timeoutMs);

  // Whether every one of `attributes` can be read this way (a scroll bar's value, say, cannot).
  bool canRead(const std::vector<std::string>& attributes) const;
  std::vector<AXValue> read(const std::vector<std::string>& attributes);

 private:
  bool hasInterface(const char* name) const;
  bool isTextReadable() const;

  const AtspiElement& element_;
  const AtspiSnapshotNode& node_;
  AtspiConnection& connection_;
  int timeoutMs_;
};

}  // namespace tarvolen::linux_backend
