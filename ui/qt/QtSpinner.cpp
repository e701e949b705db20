/*
 * Draws a ring of fading spokes and turns it with a timer that runs only between the show and hide
 * events.
 */
#include "ui/qt/QtSpinner.h"

#include <QPainter>
#include <cmath>

#include "ui/qt/QtPanelStyle.h"

namespace tarvolen {

namespace {
constexpr int kSpokes = 12;
}

QtSpinner::QtSpinner(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSize, kSize);
  // 1000 / 12 gives 83 ms a step, so a turn takes about a second.
  timer_.setInterval(1000 / kSpokes);
  connect(&timer_, &QTimer::timeout, this, [this] {
    phase_ = (phase_ + 1) % kSpokes;
    update();
  });
}

void QtSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  const double outer = kSize * 0.47;
  const double inner = kSize * 0.24;
  QColor color = QtPanelStyle::primary(palette());
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke at the phase is darkest; the ones behind it fade.
    int age = (phase_ - i + kSpokes) % kSpokes;
    // Adding kSpokes above avoids a negative remainder: phase 0 and spoke 11 give age 1. Opacity
    // falls from 0.85 at age 0 to 0.20 at age 11.
    color.setAlphaF(static_cast<float>(0.85 - 0.65 * age / (kSpokes - 1)));
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Spoke 0 points up; with y growing downwards, the rest follow clockwise.
    double a = 2 * M_PI * i / kSpokes - M_PI / 2;
    QPointF dir(std::cos(a), std::sin(a));
    painter.drawLine(c + dir * inner, c + dir * outer);
  }
}

void QtSpinner::showEvent(QShowEvent*) { timer_.start(); }

void QtSpinner::hideEvent(QHideEvent*) { timer_.stop(); }

}  // namespace tarvolen
