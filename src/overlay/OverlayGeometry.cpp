/*
 * Converts global rectangles to a window's own space and shapes the boxes drawn there.
 */
#include "overlay/OverlayGeometry.h"

#include <algorithm>

namespace tarvolen {

namespace {

constexpr double kHitRadius = 6;
constexpr double kCurrentRadius = 9;
constexpr double kCurrentGrowth = 2;

}  // namespace

double primaryDisplayHeight(const std::vector<ScreenDescription>& displays) {
  return displays.empty() ? 0 : displays.front().frame.height();
}

Rect toViewSpace(const Rect& globalRect, double primaryHeight, Point windowOrigin) {
  // The flip must come first, because windowOrigin is given in bottom-left space.
  Rect r = flipToBottomLeft(globalRect, primaryHeight);
  r.origin.x -= windowOrigin.x;
  r.origin.y -= windowOrigin.y;
  return r;
}

RoundedRect hitBox(const Rect& viewRect) {
  // Half the height caps the radius, so a hit 8 points high gets 4 instead of 6.
  return {viewRect, std::min(kHitRadius, viewRect.height() / 2)};
}

RoundedRect currentBox(const Rect& viewRect) {
  // A negative inset enlarges: a height of 14 becomes 18, which just allows the full radius of 9.
  Rect grown = viewRect.insetBy(-kCurrentGrowth, -kCurrentGrowth);
  return {grown, std::min(kCurrentRadius, grown.height() / 2)};
}

}  // namespace tarvolen
