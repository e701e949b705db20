#pragma once

#include <atspi/atspi-constants.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/linux/AtspiBusFill.h"
#include "backends/linux/AtspiCallBatch.h"
#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiSnapshots.h"
#include "platform/Accessibility.h"

namespace tarvolen::linux_backend {

// The reads a walk does not make, of one element over our own connections like a walk's (see
// `AtspiBusRead`): its parent, rows, selected rows, vertical scroll bar, content size, disclosure
// and the boxes of its characters. libatspi's first contact with an application asks it for its
// whole structure, which kept a big GTK application busy for 25-30 s before a reveal went on.
// What the request reads of the element is read at most once; the calls to several elements (the
// roles of the rows, the scroll bars among the children) go in one round trip. After a call runs
// into its time-out the rest of the request fails at once.
class AtspiRequest {
 public:
  // `cached` is the element's entry of a walk's snapshot, when there is one.
  AtspiRequest(const AtspiElement& element, AtspiRoute route, int timeoutMs,
               std::optional<AtspiSnapshotNode> cached = {});

  // Whether `attribute` is of the kinds read here.
  static bool covers(const std::string& attribute);
  AXValue read(const std::string& attribute);
  // UTF-16 offsets of `range` in `text` as the character offsets AT-SPI counts; none past the end.
  static std::optional<std::pair<int, int>> characterOffsets(const std::string& text,
                                                             const AXRange& range);
  // `knownText` is the element's text as the walk read it, when kept.
  AXValue boundsForRange(const AXRange& range, const std::string* knownText = nullptr);
  // Whether the application let a call run into its time-out, or has gone.
  bool stalled() const { return stalled_; }

 private:
  // The element with what `wants` asks for; null when the application did not answer.
  const AtspiSnapshotNode* node(AtspiWants wants = {});
  bool hasState(AtspiStateType state);
  // The element's children; of a big container the ones in view.
  std::optional<std::vector<std::string>> children();
  // The children's structure (and extents, with `frame`), all in one round trip; a child that did
  // not answer has no node.
  std::optional<std::vector<AtspiFillItem>> childNodes(bool frame);
  // One call and its reply (null on any error); unref'd by the caller.
  GVariant* call(const char* interface, const char* method, GVariant* parameters,
                 const char* replyType);
  std::optional<AXElement> verticalScrollBar();
  struct Range {
    double min, max;
  };
  std::optional<Range> valueRange(const std::string& path);
  AXElement element(const std::string& path) const;

  AXValue readParent();
  AXValue readVerticalScrollBar();
  AXValue readContentSize();
  AXValue readRows();
  AXValue readSelectedRows();
  AXValue readDisclosing();

  const AtspiElement& element_;
  AtspiRoute route_;
  int timeoutMs_;
  std::optional<AtspiSnapshotNode> node_;
  bool read_ = false;
  bool stalled_ = false;
};

}  // namespace tarvolen::linux_backend
