#include "ui/qt/QtSymbolButton.h"

#include <QPainter>

#include "ui/qt/QtPanelStyle.h"

namespace tarvolen {

QtSymbolButton::QtSymbolButton(Symbol symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
  setFixedSize(32, 32);
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::NoFocus);  // the keyboard stays in the query field
}

void QtSymbolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor color =
      isEnabled() ? QtPanelStyle::secondary(palette()) : QtPanelStyle::tertiary(palette());
  if (isEnabled() && isDown()) color = QtPanelStyle::primary(palette());
  // The symbol at 15 points, semibold: about 13 points of glyph in the 32-point frame.
  QRectF box(0, 0, 13, 13);
  box.moveCenter(QRectF(rect()).center());
  QtPanelStyle::paintChevron(painter, box, symbol_ == Symbol::chevronUp, color);
}

}  // namespace tarvolen
