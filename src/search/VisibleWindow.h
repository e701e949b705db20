#pragma once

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
  bool operator==(const VisibleWindow&) const = default;
};

// On-screen application windows of other processes, frontmost first.
std::vector<VisibleWindow> listVisibleWindows(WindowServer& server, ProcessID ownPid);

}  // namespace tarvolen
