#pragma once

#include <vector>

#include "geometry/Geometry.h"
#include "platform/ProcessID.h"

namespace tarvolen {

class WindowServer;

// One on-screen window of another process.
struct VisibleWindow {
  ProcessID pid = 0;
  Rect frame;
  bool operator==(const VisibleWindow&) const = default;
};

// On-screen application windows of other processes, frontmost first.
std::vector<VisibleWindow> listVisibleWindows(WindowServer& server, ProcessID ownPid);

}  // namespace tarvolen
