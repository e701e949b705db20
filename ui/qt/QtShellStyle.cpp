/*
 * Supplies the fonts, colours, grouped frames and height fitting that the shell windows share.
 * label() combines a pixel size, a weight and a palette colour; section() wraps a finished layout
 * in a styled frame. Once the content is in place, fitHeight() measures the window's layout and
 * fixes the height.
 */
#include "ui/qt/QtShellStyle.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>

#include "ui/qt/QtPanelStyle.h"

namespace tarvolen {

int QtShellStyle::pixelSize(Text size) {
  switch (size) {
    case Text::title:
      return 20;
    case Text::headline:
      return 13;
    case Text::callout:
      return 12;
    case Text::caption:
      return 11;
    case Text::body:
      // Body shares 13 with headline; label() sets them apart by weight.
      break;
  }
  return 13;
}

void QtShellStyle::setColour(QWidget* widget, Colour colour) {
  QPalette palette = widget->palette();
  QColor text = QtPanelStyle::primary(palette);
  if (colour == Colour::secondary) text = QtPanelStyle::secondary(palette);
  if (colour == Colour::red)
    text = QtPanelStyle::isDark(palette) ? QColor(255, 105, 97) : QColor(215, 0, 21);
  if (colour == Colour::green)
    text = QtPanelStyle::isDark(palette) ? QColor(48, 209, 88) : QColor(36, 138, 61);
  // Only the WindowText role changes, the one a label draws its text with.
  palette.setColor(QPalette::WindowText, text);
  widget->setPalette(palette);
}

QLabel* QtShellStyle::label(const QString& text, Text size, Colour colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFont(QtPanelStyle::font(pixelSize(size), size == Text::headline || size == Text::title
                                                         ? QFont::DemiBold
                                                         : QFont::Normal));
  setColour(label, colour);
  return label;
}

void QtShellStyle::fitHeight(QWidget* window) {
  QLayout* layout = window->layout();
  if (!layout) return;
  // Applies pending layout changes first, so the measurement includes labels just shown, hidden or
  // given new text.
  layout->activate();
  int width = window->width();
  // Wrapped labels need more height the narrower the window is, so the size hint alone would not
  // do.
  int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                           : layout->totalSizeHint().height();
  window->setFixedHeight(height);
}

QFrame* QtShellStyle::section(QLayout* content, QWidget* parent) {
  auto* frame = new QFrame(parent);
  // The name limits the style sheet to this frame. QLabel is a QFrame too, so a plain QFrame rule
  // would draw a border around each label inside.
  frame->setObjectName("section");
  // A faint fill a shade off the window's, with a hairline: the grouped form of the desktop.
  QColor window = frame->palette().color(QPalette::Window);
  // A factor of 125 raises a grey of 40 to 50; 104 raises it by only 4 percent.
  QColor fill = QtPanelStyle::isDark(frame->palette()) ? window.lighter(125) : window.lighter(104);
  QColor line = QtPanelStyle::tertiary(frame->palette());
  // The HexArgb form keeps the alpha of both colours.
  frame->setStyleSheet(QString("QFrame#section { background: %1; border: 1px solid %2; "
                               "border-radius: 8px; }")
                           .arg(fill.name(QColor::HexArgb), line.name(QColor::HexArgb)));
  content->setContentsMargins(12, 10, 12, 10);
  frame->setLayout(content);
  return frame;
}

}  // namespace tarvolen
