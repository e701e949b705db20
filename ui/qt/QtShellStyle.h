#pragma once

#include <QString>

class QFrame;
class QLabel;
class QLayout;
class QWidget;

namespace tarvolen {

// The text styles and the grouped sections of the settings and first-run windows, from the
// palette of the desktop's theme.
struct QtShellStyle {
  enum class Text { body, headline, title, caption, callout };
  enum class Colour { primary, secondary, red, green };

  // A wrapping label in a font size and colour of the windows.
  static QLabel* label(const QString& text, Text size, Colour colour, QWidget* parent = nullptr);
  static void setColour(QWidget* widget, Colour colour);
  static int pixelSize(Text size);
  // A window of fixed width takes the height of its content, wrapped at that width.
  static void fitHeight(QWidget* window);
  // One grouped section: a rounded frame around `content`.
  static QFrame* section(QLayout* content, QWidget* parent = nullptr);
};

}  // namespace tarvolen
