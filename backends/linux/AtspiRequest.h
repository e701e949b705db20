#pragma once

#include <atspi/atspi.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/linux/AtspiConnection.h"
#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiSnapshots.h"
#include "platform/Accessibility.h"

namespace tarvolen::linux_backend {

// One request to one element through libatspi, for the reads our own connections do not serve yet
// (rows, scroll bars, content size): everything it reads is read at most once, and after the
// application stops answering the rest of the request fails at once instead of waiting for every
// attribute. `atspiLock()` is held for the request's whole life.
class AtspiRequest {
 public:
  // `cached` is the element's entry of a walk's snapshot: its structure, read in advance.
  AtspiRequest(const AtspiElement& element, AtspiConnection& connection, int timeoutMs,
               std::optional<AtspiSnapshotNode> cached = {});
  ~AtspiRequest();
  AtspiRequest(const AtspiRequest&) = delete;
  AtspiRequest& operator=(const AtspiRequest&) = delete;

  AXValue read(const std::string& attribute);
  // UTF-16 offsets of `range` in `text` as the character offsets AT-SPI counts; none past the end.
  static std::optional<std::pair<int, int>> characterOffsets(const std::string& text,
                                                             const AXRange& range);

  // `knownText` is the element's text as the walk read it, when kept.
  AXValue boundsForRange(const AXRange& range, const std::string* knownText = nullptr);

 private:
  // Runs one libatspi call; a GError becomes false (and is freed).
  template <class F>
  bool call(F&& f) {
    if (stalled_) return false;
    GError* error = nullptr;
    auto start = std::chrono::steady_clock::now();
    f(&error);
    if (!error) return true;
    g_error_free(error);
    noteFailure(start);
    return false;
  }
  void noteFailure(std::chrono::steady_clock::time_point start);
  AXElement wrap(AtspiAccessible* owned) const;
  // A request to another element of the same application, with the same time-out.
  AtspiRequest requestFor(const AXElement& element);

  std::optional<AtspiRole> role();
  AtspiStateSet* states();
  bool hasState(AtspiStateType state);
  bool isPassword() { return role() == ATSPI_ROLE_PASSWORD_TEXT; }
  bool hasInterface(const char* name);
  // Whether the application keeps the showing state of its elements.
  bool keepsShowingState();
  std::optional<AtspiRect> extents();
  std::optional<std::vector<AXElement>> children();
  std::optional<std::string> text();
  std::optional<AXElement> verticalScrollBar();
  struct Range {
    double min, max, current;
  };
  std::optional<Range> valueRange();

  // Attribute reads, one per attribute name.
  AXValue readRole();
  AXValue readTitle();
  AXValue readDescription();
  AXValue readName(bool title);
  AXValue readValue();
  AXValue readChildren();
  AXValue readWindows();
  AXValue readPosition();
  AXValue readSize();
  AXValue readMinimized();
  AXValue readHidden();
  AXValue readParent();
  AXValue readVerticalScrollBar();
  AXValue readContentSize();
  AXValue readRows();
  AXValue readSelectedRows();
  AXValue readDisclosing();

  const AtspiElement& element_;
  AtspiConnection& connection_;
  AtspiAccessible* obj_;
  int timeoutMs_;
  std::optional<AtspiSnapshotNode> cached_;
  bool stalled_ = false;
  std::optional<std::optional<AtspiRole>> role_;
  bool statesRead_ = false;
  AtspiStateSet* states_ = nullptr;
  std::optional<std::optional<AtspiRect>> extents_;
  // GTK's G_MININT extents: scrolled out of a list, with the row's size but no position.
  std::optional<Size> placelessSize_;
  std::optional<std::vector<std::string>> interfaces_;
};

}  // namespace tarvolen::linux_backend
