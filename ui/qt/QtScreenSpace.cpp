/*
 * Converts rectangles and pointer positions between Qt's top-left space and the panel's
 * bottom-left space by mirroring them at the primary screen's height.
 */
#include "ui/qt/QtScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace tarvolen {

double QtScreenSpace::primaryHeight() {
  QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->geometry().height() : 0;
}

QRect QtScreenSpace::toQt(const Rect& bottomLeft) {
  Rect r = flipToTopLeft(bottomLeft.standardized(), primaryHeight());
  // lround takes halves away from zero, so 10.5 becomes 11 and -10.5 becomes -11.
  return QRect(static_cast<int>(std::lround(r.minX())), static_cast<int>(std::lround(r.minY())),
               static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
}

Rect QtScreenSpace::fromQt(const QRect& topLeft) {
  return flipToBottomLeft(Rect(topLeft.x(), topLeft.y(), topLeft.width(), topLeft.height()),
                          primaryHeight());
}

Point QtScreenSpace::pointFromQt(const QPoint& topLeft) {
  // On a primary screen 1080 high, y 100 becomes 980.
  return {static_cast<double>(topLeft.x()), primaryHeight() - topLeft.y()};
}

}  // namespace tarvolen
