#pragma once

#include <QPoint>
#include <QRect>

#include "geometry/Geometry.h"

namespace tarvolen {

// Qt places windows in the global top-left space; the panel logic works in the bottom-left screen
// space measured from the bottom of the primary screen, as the Linux Screens reports it.
struct QtScreenSpace {
  // The primary screen's height; 0 without a screen.
  static double primaryHeight();

  static QRect toQt(const Rect& bottomLeft);
  static Rect fromQt(const QRect& topLeft);
  // A pointer position: the top row of the primary screen reads as its height.
  static Point pointFromQt(const QPoint& topLeft);
};

}  // namespace tarvolen
