#pragma once

#include <QIcon>
#include <QRectF>

class QPainter;

namespace tarvolen {

// Tarvolen's own symbol, painted: lines of text under a magnifying glass, in the manner of the
// find bar's symbols. No icon theme is needed.
struct QtAppIcon {
  // The status-area icon: a dark symbol with a light halo, readable on light and dark panels.
  static QIcon statusIcon();
  // The large icon of the first-run window and the windows' title bars.
  static QIcon applicationIcon();
  static void paintApplicationIcon(QPainter& painter, const QRectF& box);
};

}  // namespace tarvolen
