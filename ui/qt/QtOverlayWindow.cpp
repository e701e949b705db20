/*
 * Shows the highlights of one display in one of two modes: painted through QtPainter when
 * composited, or cut to rings by a mask and filled with yellow when not. After the view's content
 * changes, setNeedsDisplay() repaints the areas that differ from the last painting, or rebuilds
 * the mask. orderFront() asks again which mode applies, and applyMode() brings mask and visibility
 * into line with it. isFront_ remembers that the window is wanted on screen, so one hidden for
 * lack of rings comes back when a later update has some.
 */
#include "ui/qt/QtOverlayWindow.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "overlay/OverlayGeometry.h"
#include "ui/qt/QtPainter.h"

namespace tarvolen::qt {

namespace {

constexpr double kRingWidth = 2;

// The ring lies wholly outside the box: a 100 by 20 box gives a 104 by 24 outer rectangle with the
// 100 by 20 middle cut out, so the hit itself stays uncovered.
QRegion ring(const Rect& box, double viewHeight) {
  const QRectF inner = toWidgetSpace(box, viewHeight);
  const QRectF outer = inner.adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth);
  return QRegion(outer.toAlignedRect()).subtracted(QRegion(inner.toRect()));
}

}  // namespace

QtOverlayWindow::QtOverlayWindow(const Rect& displayFrame, const QRect& widgetGeometry,
                                 Screens& screens, std::function<bool()> hasCompositor)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint),
      frame_(displayFrame),
      screens_(screens),
      hasCompositor_(std::move(hasCompositor)),
      view_(displayFrame.size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(QStringLiteral("Tarvolen"));
  // screenAt() gives null when the centre lies on no screen; the window then keeps its default
  // screen.
  if (QScreen* screen = QGuiApplication::screenAt(widgetGeometry.center())) setScreen(screen);
  setGeometry(widgetGeometry);
}

QRegion QtOverlayWindow::outlineRegion(const HighlightView& view, double primaryHeight) {
  QRegion region;
  if (view.matches.empty()) return region;
  const double height = view.bounds().height();
  for (const auto& match : view.matches) {
    Rect r = toViewSpace(match.rect, primaryHeight, view.windowOrigin);
    if (r.intersects(view.bounds())) region += ring(r, height);
  }
  if (view.current) {
    Rect r = toViewSpace(view.current->rect, primaryHeight, view.windowOrigin);
    region += ring(currentBox(r).rect, height);
  }
  return region;
}

void QtOverlayWindow::setNeedsDisplay() {
  // Must come first: the new painting, applyMode() and the later paintEvent() all use this height.
  primaryHeight_ = primaryDisplayHeight(screens_.screens());
  const HighlightPainting now = view_.painting(primaryHeight_);
  if (!isComposited_) {
    // The mask follows the hits, so a change of hits needs a new mask and perhaps a show or hide,
    // not just a repaint.
    applyMode();
  } else if (isVisible()) {
    QRegion dirty;
    for (const Rect& area : HighlightView::changedAreas(painted_, now, view_.bounds()))
      dirty += toWidgetSpace(area, view_.bounds().height()).toAlignedRect();
    if (!dirty.isEmpty()) update(dirty);
  }
  // Recorded even while the window is hidden. Nothing is lost by that, because applyMode()
  // repaints the whole window when it shows it again.
  painted_ = now;
}

void QtOverlayWindow::orderFront() {
  isFront_ = true;
  // A compositor may have started or stopped since the last show.
  const bool composited = hasCompositor_();
  if (composited != isComposited_) {
    isComposited_ = composited;
    update();
  }
  applyMode();
}

void QtOverlayWindow::orderOut() {
  isFront_ = false;
  hide();
}

void QtOverlayWindow::applyMode() {
  if (isComposited_) {
    if (!mask().isEmpty()) {
      clearMask();
      update();
    }
  } else {
    const QRegion rings = outlineRegion(view_, primaryHeight_);
    // An empty mask means no mask at all: the whole window would show.
    if (rings.isEmpty()) {
      hide();
      return;
    }
    setMask(rings);
    update();
  }
  // setNeedsDisplay() also gets here before orderFront() or after orderOut(); the mask is then up
  // to date but the window stays hidden.
  if (!isFront_) return;
  if (!isVisible()) {
    show();
    update();
  } else {
    raise();  // above windows mapped since the last show
  }
}

void QtOverlayWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!isComposited_) {
    // The mask limits what is visible to the rings, so filling the whole widget colours just them.
    painter.fillRect(rect(), toQColor(HighlightView::kSystemYellow));
    return;
  }
  // The backing store keeps the last frame; the view paints onto transparency.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(event->rect(), Qt::transparent);
  QtPainter view(painter, height());
  view_.draw(view, primaryHeight_);
}

}  // namespace tarvolen::qt
