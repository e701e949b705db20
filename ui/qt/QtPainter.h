#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include "overlay/Painter.h"

namespace tarvolen::qt {

// A view-space rectangle (bottom-left origin, y up) in the widget's top-left coordinates.
QRectF toWidgetSpace(const Rect& viewRect, double viewHeight);

QColor toQColor(const Color& color);

// Paints the overlay's view onto a QPainter whose device is `viewHeight` points high.
class QtPainter final : public Painter {
 public:
  QtPainter(QPainter& painter, double viewHeight);

  void setCompositing(Compositing operation) override;
  void fillRect(const Rect& rect, const Color& color) override;
  void fillRoundedRect(const RoundedRect& box, const Color& color) override;
  void strokeRoundedRect(const RoundedRect& box, const Color& color, double lineWidth) override;

 private:
  QPainter& painter_;
  double viewHeight_;
};

}  // namespace tarvolen::qt
