/*
 * Feeds Qt key events to the converter and compares the key code, modifier bits and text that come
 * out, without a window or an event loop.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "ui/qt/QtLocalKeyMonitors.h"

namespace tarvolen {
namespace {

TEST(QtLocalKeyMonitorsTest, ConvertsKeysToVirtualCodesAndModifierBits) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::uint32_t keyCode;
    std::uint64_t flags;
  };
  // Backtab shares kKeyTab with Tab and is told apart by Shift alone, while Return and keypad
  // Enter keep separate codes. The keypad modifier adds no bit, so Down with it still has flags 0.
  // Meta becomes the command bit and Alt the option bit. A key with no counterpart, such as Print,
  // must give kUnmappedKey.
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, kKeyReturn, 0},
      {Qt::Key_Return, Qt::ShiftModifier, kKeyReturn, kModifierShift},
      {Qt::Key_Return, Qt::MetaModifier, kKeyReturn, kModifierCommand},
      {Qt::Key_Return, Qt::MetaModifier | Qt::ShiftModifier, kKeyReturn,
       kModifierCommand | kModifierShift},
      {Qt::Key_Enter, Qt::KeypadModifier, kKeyKeypadEnter, 0},
      {Qt::Key_Tab, Qt::NoModifier, kKeyTab, 0},
      {Qt::Key_Backtab, Qt::ShiftModifier, kKeyTab, kModifierShift},
      {Qt::Key_Up, Qt::ShiftModifier, kKeyUp, kModifierShift},
      {Qt::Key_Down, Qt::KeypadModifier, kKeyDown, 0},
      {Qt::Key_Escape, Qt::NoModifier, kKeyEscape, 0},
      {Qt::Key_Backspace, Qt::NoModifier, kKeyDelete, 0},
      {Qt::Key_Delete, Qt::NoModifier, kKeyForwardDelete, 0},
      {Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, 3, kModifierControl | kModifierOption},
      {Qt::Key_F5, Qt::ControlModifier, 96, kModifierControl},
      {Qt::Key_F1, Qt::NoModifier, 122, 0},
      {Qt::Key_F20, Qt::NoModifier, 90, 0},
      {Qt::Key_Print, Qt::NoModifier, QtLocalKeyMonitors::kUnmappedKey, 0},
  };
  for (const auto& c : cases) {
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    KeyEvent key = QtLocalKeyMonitors::keyEventFrom(event);
    EXPECT_EQ(key.keyCode, c.keyCode) << std::hex << c.key;
    EXPECT_EQ(key.modifierFlags, c.flags) << std::hex << c.key;
  }

  // With Control held the event's text is the control character 0x06, so the "f" has to be derived
  // from the key and not from the text.
  QKeyEvent controlOptionF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier,
                           QStringLiteral("\x06"));
  EXPECT_EQ(QtLocalKeyMonitors::keyEventFrom(controlOptionF).charactersIgnoringModifiers, "f");
  // Here the text counts: a letter outside ASCII must come through as UTF-8.
  QKeyEvent dotlessI(QEvent::KeyPress, 0x131, Qt::NoModifier, QString::fromUtf8("ı"));
  EXPECT_EQ(QtLocalKeyMonitors::keyEventFrom(dotlessI).characters, "ı");
}

}  // namespace
}  // namespace tarvolen
