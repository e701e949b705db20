#pragma once

#include <vector>

#include "geometry/Geometry.h"
#include "overlay/Painter.h"
#include "platform/Screens.h"

namespace tarvolen {

// The height of the first display, which the bottom-left space is measured from; 0 without
// displays.
double primaryDisplayHeight(const std::vector<ScreenDescription>& displays);

// A global top-left rectangle in the space of a window whose bottom-left origin is `windowOrigin`.
Rect toViewSpace(const Rect& globalRect, double primaryHeight, Point windowOrigin);

// The box of one hit (view space).
RoundedRect hitBox(const Rect& viewRect);

// The box of the current hit: 2 points larger on every side, with a rounder corner.
RoundedRect currentBox(const Rect& viewRect);

}  // namespace tarvolen
