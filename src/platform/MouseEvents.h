#pragma once

#include "geometry/Geometry.h"

namespace tarvolen {

enum class MouseEventType { leftMouseDown = 1, leftMouseUp = 2 };

// Synthetic mouse events at points of the global top-left space.
class MouseEvents {
 public:
  virtual ~MouseEvents() = default;
  // Creates and posts one left-button event; false when it cannot be created.
  virtual bool post(MouseEventType type, Point location) = 0;
};

}  // namespace tarvolen
