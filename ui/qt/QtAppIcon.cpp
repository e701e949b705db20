/*
 * Paints the icons with QPainter, once for each pixel size, so no picture is scaled or loaded.
 * Both icons share paintSymbol(), which derives its measures from the width of the box it is
 * given. The status icon paints that symbol twice on a transparent ground, while the application
 * icon paints it once over a rounded, filled square. QPixmap needs the GUI application object to
 * exist first.
 */
#include "ui/qt/QtAppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

#include "ui/qt/QtPanelStyle.h"

namespace tarvolen {

namespace {

// Three lines of text at the left and the magnifier over the lower right, in `box`.
void paintSymbol(QPainter& painter, const QRectF& box, const QColor& color, double widthScale) {
  // The pen and the render hint are undone before the glass is drawn, so it starts from the
  // caller's painter state.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  double s = box.width();
  QPen pen(color, s * 0.09 * widthScale, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  const double lefts = box.left() + s * 0.1;
  painter.drawLine(QPointF(lefts, box.top() + s * 0.16),
                   QPointF(lefts + s * 0.62, box.top() + s * 0.16));
  painter.drawLine(QPointF(lefts, box.top() + s * 0.34),
                   QPointF(lefts + s * 0.22, box.top() + s * 0.34));
  painter.drawLine(QPointF(lefts, box.top() + s * 0.52),
                   QPointF(lefts + s * 0.16, box.top() + s * 0.52));
  painter.restore();
  // With a box 100 wide at the origin, the glass square spans 28 to 100 across and 26 to 98 down.
  // The top line at height 16 passes above it, and the two lower lines end at 32 and 26, near its
  // left edge.
  QRectF glass(box.left() + s * 0.28, box.top() + s * 0.26, s * 0.72, s * 0.72);
  QtPanelStyle::paintMagnifyingGlass(painter, glass, color);
}

QPixmap statusPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QRectF box(0.5, 0.5, size - 1.0, size - 1.0);
  // The wide light pass must come first, as the dark one covers its middle. At size 22 the box is
  // 21 wide, so the line widths are about 3.6 and 1.9, leaving a rim of about 0.85 pixel on each
  // side.
  paintSymbol(painter, box, QColor(255, 255, 255, 200), 1.9);
  paintSymbol(painter, box, QColor(40, 40, 40), 1.0);
  return pixmap;
}

}  // namespace

QIcon QtAppIcon::statusIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(statusPixmap(size));
  return icon;
}

void QtAppIcon::paintApplicationIcon(QPainter& painter, const QRectF& box) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A rounded square in the highlight yellow of the overlay, with the symbol in dark grey.
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0, QColor(255, 226, 82));
  fill.setColorAt(1, QColor(247, 190, 30));
  painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
  painter.setBrush(fill);
  double radius = box.width() * 0.22;
  // The outline is one unit wide and centred on its path, so the half-unit inset keeps it inside
  // `box`.
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.restore();
  // The symbol gets the middle 60 percent: a box of 128 is inset by 25.6 on each side, leaving
  // 76.8.
  double inset = box.width() * 0.2;
  paintSymbol(painter, box.adjusted(inset, inset, -inset, -inset), QColor(51, 44, 20), 1.0);
}

QIcon QtAppIcon::applicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 56, 64, 112, 128}) {
    QPixmap pixmap(size, size);
    // A new pixmap's pixels are undefined, and the corners outside the rounded square are never
    // painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintApplicationIcon(painter, QRectF(0, 0, size, size));
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace tarvolen
