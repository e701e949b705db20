#pragma once

#include <optional>
#include <vector>

#include "geometry/Geometry.h"

namespace tarvolen {

// One display in the bottom-left screen space; `visibleFrame` leaves out the menu bar and the Dock
// (on Linux, the panels outside the work area).
struct Display {
  Rect frame;
  Rect visibleFrame;
  bool operator==(const Display&) const = default;
};

// The displays and the pointer, in the bottom-left screen space (main thread).
class Displays {
 public:
  virtual ~Displays() = default;
  // In display-list order, the first display first.
  virtual std::vector<Display> screens() = 0;
  // The display with the keyboard focus; nothing when there is none.
  virtual std::optional<Display> mainScreen() = 0;
  virtual Point mouseLocation() = 0;
};

}  // namespace tarvolen
