#pragma once

#include <QRegion>
#include <QWidget>
#include <functional>

#include "overlay/OverlayWindow.h"
#include "platform/Screens.h"

namespace tarvolen::qt {

// One overlay window over one display: override-redirect, 32-bit with alpha, transparent for input,
// never focused, above normal windows. With a compositor it dims the display and tints the hits;
// without one an alpha window shows black, so it then shows only yellow rings around the hits
// through a shape mask.
class QtOverlayWindow final : public QWidget, public OverlayWindow {
 public:
  // `displayFrame` in bottom-left screen space; `widgetGeometry` the same in Qt's top-left space.
  QtOverlayWindow(const Rect& displayFrame, const QRect& widgetGeometry, Screens& screens,
                  std::function<bool()> hasCompositor);

  Rect frame() const override { return frame_; }
  HighlightView* highlightView() override { return &view_; }
  void setNeedsDisplay() override;
  void orderFront() override;
  void orderOut() override;

  bool isOutlineOnly() const { return !isComposited_; }

  // The rings shown without a compositor, in widget coordinates: 2 points around each hit box, 2
  // more around the current hit's box.
  static QRegion outlineRegion(const HighlightView& view, double primaryHeight);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyMode();

  Rect frame_;
  Screens& screens_;
  std::function<bool()> hasCompositor_;
  HighlightView view_;
  // Read once per update, so that the areas marked for repaint and the painting agree.
  double primaryHeight_ = 0;
  HighlightPainting painted_;
  bool isComposited_ = true;
  bool isFront_ = false;
};

}  // namespace tarvolen::qt
