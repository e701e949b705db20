/*
 * Carries out the overlay's drawing calls on a QPainter, turning bottom-left view rectangles into
 * top-left widget ones on the way. The fills and strokes go through toWidgetSpace() and
 * toQColor(), so viewHeight must match the height of the device or the drawing shifts vertically.
 */
#include "ui/qt/QtPainter.h"

#include <QPainterPath>
#include <QPen>

namespace tarvolen::qt {

namespace {

QPainterPath roundedPath(const RoundedRect& box, double viewHeight) {
  QPainterPath path;
  path.addRoundedRect(toWidgetSpace(box.rect, viewHeight), box.radius, box.radius);
  return path;
}

}  // namespace

// The top edge in widget space is the distance from the view's top to maxY: in a view 100 high, a
// box from y 10 to y 30 starts at 100 - 30 = 70.
QRectF toWidgetSpace(const Rect& viewRect, double viewHeight) {
  const Rect r = viewRect.standardized();
  return QRectF(r.minX(), viewHeight - r.maxY(), r.width(), r.height());
}

QColor toQColor(const Color& color) {
  return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                          static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

QtPainter::QtPainter(QPainter& painter, double viewHeight)
    : painter_(painter), viewHeight_(viewHeight) {
  // Changes the caller's painter and does not restore it. Source-over replaces whatever mode was
  // set before, such as the source mode QtOverlayWindow uses to clear its background.
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Copy writes colour and alpha over what is there, so a translucent fill replaces the pixels below
// instead of blending with them.
void QtPainter::setCompositing(Compositing operation) {
  painter_.setCompositionMode(operation == Compositing::copy
                                  ? QPainter::CompositionMode_Source
                                  : QPainter::CompositionMode_SourceOver);
}

void QtPainter::fillRect(const Rect& rect, const Color& color) {
  painter_.fillRect(toWidgetSpace(rect, viewHeight_), toQColor(color));
}

void QtPainter::fillRoundedRect(const RoundedRect& box, const Color& color) {
  painter_.fillPath(roundedPath(box, viewHeight_), toQColor(color));
}

void QtPainter::strokeRoundedRect(const RoundedRect& box, const Color& color, double lineWidth) {
  // The pen is centred on the outline: a width of 2 reaches 1 inside the box and 1 outside.
  painter_.strokePath(roundedPath(box, viewHeight_), QPen(toQColor(color), lineWidth));
}

}  // namespace tarvolen::qt
