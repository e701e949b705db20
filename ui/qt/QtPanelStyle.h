#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace tarvolen {

// Colours, fonts and the hand-drawn symbols of the find panel, taken from the widget's palette so
// that the panel follows a light or a dark colour scheme. No icon theme is needed.
struct QtPanelStyle {
  static bool isDark(const QPalette& palette);
  static QColor primary(const QPalette& palette);
  static QColor secondary(const QPalette& palette);
  static QColor tertiary(const QPalette& palette);
  // The translucent fill of the bar and the list, and their thin white edge.
  static QColor material(const QPalette& palette);
  static QColor edge();
  // The accent colour at 30 %, behind the selected suggestion.
  static QColor selection(const QPalette& palette);

  // The system font at a pixel size (the panel's sizes are points at scale 1).
  static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

  // A rounded shape in the material with a 1-point edge inside it; a radius of half the height
  // makes a capsule.
  static void paintMaterial(QPainter& painter, const QRectF& rect, double radius,
                            const QPalette& palette);

  // Symbols, drawn to fill `box` (a square) with `color`.
  static void paintMagnifyingGlass(QPainter& painter, const QRectF& box, const QColor& color);
  static void paintChevron(QPainter& painter, const QRectF& box, bool up, const QColor& color);
  static void paintGear(QPainter& painter, const QRectF& box, const QColor& color);
};

}  // namespace tarvolen
