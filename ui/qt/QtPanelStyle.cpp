/*
 * Derives the panel's colours from a palette and paints its background shape and symbols with
 * plain QPainter calls. The text colours are one palette colour at falling opacity, and isDark()
 * decides both the opacity of the material and whether a dark outline is added. The symbols are
 * laid out in fractions of the box width, so they scale with it. The paint functions save and
 * restore the painter, leaving the caller's pen, brush and hints as they were.
 */
#include "ui/qt/QtPanelStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace tarvolen {

namespace {

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

}  // namespace

// Judged by the window colour alone: a grey of 50 out of 255 has a lightness near 0.2 and counts
// as dark.
bool QtPanelStyle::isDark(const QPalette& palette) {
  return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor QtPanelStyle::primary(const QPalette& palette) {
  return palette.color(QPalette::WindowText);
}

QColor QtPanelStyle::secondary(const QPalette& palette) {
  return withAlpha(primary(palette), 0.62);
}

QColor QtPanelStyle::tertiary(const QPalette& palette) { return withAlpha(primary(palette), 0.3); }

QColor QtPanelStyle::material(const QPalette& palette) {
  // Thick enough to read over any desktop, thin enough to show what lies behind.
  return withAlpha(palette.color(QPalette::Window), isDark(palette) ? 0.9 : 0.88);
}

QColor QtPanelStyle::edge() { return QColor(255, 255, 255, 38); }

QColor QtPanelStyle::selection(const QPalette& palette) {
  return withAlpha(palette.color(QPalette::Highlight), 0.3);
}

QFont QtPanelStyle::font(int pixelSize, QFont::Weight weight) {
  QFont font;
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

void QtPanelStyle::paintMaterial(QPainter& painter, const QRectF& rect, double radius,
                                 const QPalette& palette) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(material(palette));
  painter.drawRoundedRect(rect, radius, radius);
  // On a light desktop the white edge alone would vanish: a faint dark line outside it keeps
  // the shape.
  if (!isDark(palette)) {
    painter.setPen(QPen(QColor(0, 0, 0, 30), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, the 1-wide pen covers exactly the outermost pixel on straight sides. The
    // radius shrinks by the same amount so that the corners stay concentric.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  }
  painter.setPen(QPen(edge(), 1));
  painter.setBrush(Qt::NoBrush);
  // 1.5 in, the white line covers the second pixel and so sits directly inside the dark one.
  QRectF inner = rect.adjusted(1.5, 1.5, -1.5, -1.5);
  painter.drawRoundedRect(inner, radius - 1.5, radius - 1.5);
  painter.restore();
}

void QtPanelStyle::paintMagnifyingGlass(QPainter& painter, const QRectF& box, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  double s = box.width();
  QPen pen(color, s * 0.11, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  QPointF centre = box.topLeft() + QPointF(s * 0.42, s * 0.42);
  double r = s * 0.3;
  painter.drawEllipse(centre, r, r);
  // The offset of the rim point at 45 degrees. For a box 100 wide, r is 30 and d about 21.2, so
  // the handle runs from 63.2 to 90 on both axes, starting on the circle.
  double d = r / std::sqrt(2.0);
  painter.drawLine(centre + QPointF(d, d), box.topLeft() + QPointF(s * 0.9, s * 0.9));
  painter.restore();
}

void QtPanelStyle::paintChevron(QPainter& painter, const QRectF& box, bool up,
                                const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  double s = box.width();
  QPen pen(color, s * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  // y grows downwards. Here top is the height of the middle point and bottom that of the two ends:
  // in a box 10 high they are 3 and 7 for up, and 7 and 3 for down.
  double top = box.top() + s * (up ? 0.3 : 0.7);
  double bottom = box.top() + s * (up ? 0.7 : 0.3);
  QPointF points[] = {
      {box.left() + s * 0.15, bottom}, {box.center().x(), top}, {box.right() - s * 0.15, bottom}};
  painter.drawPolyline(points, 3);
  painter.restore();
}

void QtPanelStyle::paintGear(QPainter& painter, const QRectF& box, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c = box.center();
  const double outer = box.width() * 0.5;
  const double root = outer * 0.74;
  constexpr int teeth = 8;
  QPainterPath gear;
  // Each tooth: a flat top between two root points.
  for (int i = 0; i < teeth; ++i) {
    // Eight teeth stand 45 degrees apart, and half is 22.5. A tooth spans about 21.4 degrees to
    // each side at the root and 10.1 at the tip, which leaves a gap of 2.25 degrees before the
    // next one.
    double a = 2 * M_PI * i / teeth;
    double half = M_PI / teeth;
    auto at = [&](double angle, double radius) {
      return c + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
    };
    QPointF p0 = at(a - half * 0.95, root);
    QPointF p1 = at(a - half * 0.45, outer);
    QPointF p2 = at(a + half * 0.45, outer);
    QPointF p3 = at(a + half * 0.95, root);
    if (i == 0)
      gear.moveTo(p0);
    else
      gear.lineTo(p0);
    gear.lineTo(p1);
    gear.lineTo(p2);
    gear.lineTo(p3);
  }
  gear.closeSubpath();
  gear.addEllipse(c, outer * 0.32, outer * 0.32);
  // With odd-even filling the inner circle becomes a hole, whichever way the two outlines run.
  gear.setFillRule(Qt::OddEvenFill);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(gear);
  painter.restore();
}

}  // namespace tarvolen
