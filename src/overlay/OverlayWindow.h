#pragma once

#include <memory>

#include "geometry/Geometry.h"
#include "overlay/HighlightView.h"

namespace tarvolen {

// One borderless, click-through window over one display, above normal windows, never focused.
class OverlayWindow {
 public:
  virtual ~OverlayWindow() = default;
  // Bottom-left screen space.
  virtual Rect frame() const = 0;
  // The content; null when the window shows something else.
  virtual HighlightView* highlightView() = 0;
  // The content changed; it is painted soon after, on the main thread.
  virtual void setNeedsDisplay() = 0;
  // Shows the window without activating the application.
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;
};

// Makes overlay windows for the platform.
class OverlayWindows {
 public:
  virtual ~OverlayWindows() = default;
  // A window covering `displayFrame` (bottom-left screen space) with a HighlightView of its size.
  virtual std::unique_ptr<OverlayWindow> makeWindow(const Rect& displayFrame) = 0;
};

}  // namespace tarvolen
