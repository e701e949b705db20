#pragma once

#include <functional>
#include <memory>

#include "overlay/OverlayWindow.h"
#include "platform/Screens.h"
#include "search/HighlightDisplay.h"

namespace tarvolen::qt {

// Whether a compositor owns the X11 screen's _NET_WM_CM_S0 selection; true off X11, where the
// platform composes windows itself.
bool hasCompositingManager();

// Makes QtOverlayWindow objects, placing each display frame (bottom-left space) in Qt's top-left
// space.
class QtOverlayWindows final : public OverlayWindows {
 public:
  explicit QtOverlayWindows(Screens& screens,
                            std::function<bool()> hasCompositor = hasCompositingManager);
  std::unique_ptr<OverlayWindow> makeWindow(const Rect& displayFrame) override;

 private:
  Screens& screens_;
  std::function<bool()> hasCompositor_;
};

// The highlight overlay for the running application: one Qt window per display in `screens` (which
// must outlive it; the frames it reports are in bottom-left space, as X11Screens gives them). Needs
// a QApplication; main thread only.
std::unique_ptr<HighlightDisplay> makeQtHighlightOverlay(Screens& screens);

}  // namespace tarvolen::qt
