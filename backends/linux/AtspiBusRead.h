#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backends/linux/AtspiConnection.h"
#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiSnapshots.h"
#include "platform/Accessibility.h"

typedef struct _GVariant GVariant;

namespace tarvolen::linux_backend {

// A walk's request for one element, read over our own D-Bus connection without `atspiLock()`, so
// that walks of different applications go on side by side. Every call that can go at once does:
// the structure (role, states, interfaces, names, child count) and the extents in one round trip,
// then the text and the children in a second. With the element's snapshot entry the structure is
// known and one round trip suffices.
//
// A container of more than `kLargeContainer` children gives only the children in view: GTK finds
// each child by walking its siblings, so listing all of a big box takes the application longer
// than a walk's budget.
class AtspiBusRead {
 public:
  static constexpr int kLargeContainer = 1000;

  AtspiBusRead(const AtspiElement& element, std::optional<AtspiSnapshotNode> node,
               AtspiConnection& connection, int timeoutMs);

  // Whether every one of `attributes` is of the kinds read here.
  static bool covers(const std::vector<std::string>& attributes);
  // The values; absent when the element has a value other than a text (a scroll bar's fraction, a
  // slider's number), which takes the full request.
  std::optional<std::vector<AXValue>> read(const std::vector<std::string>& attributes);
  // Whether the element is a window (a sheet is not); known after `read`.
  bool isWindow() const;
  // The structure as read, for the full request.
  std::optional<AtspiSnapshotNode> takeNode() { return std::move(node_); }

 private:
  bool hasInterface(const char* name) const;
  bool isTextReadable() const;
  bool hasPlainValue() const;
  // Takes the replies of the structure calls.
  void readStructure(GVariant** role, GVariant** states, GVariant** interfaces,
                     GVariant** properties);
  std::vector<std::string> readChildren(int count);
  std::vector<std::string> visibleChildren(int count);
  AXValue hidden() const;

  const AtspiElement& element_;
  std::optional<AtspiSnapshotNode> node_;
  AtspiConnection& connection_;
  int timeoutMs_;
  bool stalled_ = false;
  int childCount_ = -1;
  std::optional<Rect> frame_;
  bool placeless_ = false;
  std::optional<Size> placelessSize_;
  std::optional<std::string> text_;
};

}  // namespace tarvolen::linux_backend
