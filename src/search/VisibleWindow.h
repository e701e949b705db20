#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/ProcessID.h"

namespace tarvolen {

class WindowServer;

// One on-screen window of another process.
struct VisibleWindow {
  ProcessID pid = 0;
  Rect frame;
  // The part inside the decoration, when the window manager draws one. Some toolkits report this
  // as their window's frame, others the whole frame.
  std::optional<Rect> contentFrame = std::nullopt;
  // 0 for an ordinary application window; above 0 for windows kept over them (always on top,
  // panels and docks, menus, notifications), which only cover what lies beneath.
  std::int64_t layer = 0;
  bool operator==(const VisibleWindow&) const = default;

  bool isOrdinary() const { return layer == 0; }
};

// On-screen windows of other processes that are ordinary or raised over the ordinary ones,
// frontmost first.
std::vector<VisibleWindow> listVisibleWindows(WindowServer& server, ProcessID ownPid);

}  // namespace tarvolen
