#include "ui/qt/QtLocalKeyMonitors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>
#include <utility>

namespace tarvolen {

namespace {

// Virtual key codes of the keys the panel and the shortcuts care about.
std::uint32_t virtualKeyCode(int key) {
  static const std::pair<int, std::uint32_t> table[] = {
      {Qt::Key_Return, kKeyReturn}, {Qt::Key_Enter, kKeyKeypadEnter},
      {Qt::Key_Tab, kKeyTab},       {Qt::Key_Backtab, kKeyTab},  // Shift-Tab
      {Qt::Key_Space, 49},          {Qt::Key_Backspace, kKeyDelete},
      {Qt::Key_Escape, kKeyEscape}, {Qt::Key_Delete, kKeyForwardDelete},
      {Qt::Key_Home, 115},          {Qt::Key_PageUp, 116},
      {Qt::Key_End, 119},           {Qt::Key_PageDown, 121},
      {Qt::Key_Left, 123},          {Qt::Key_Right, 124},
      {Qt::Key_Down, kKeyDown},     {Qt::Key_Up, kKeyUp},
  };
  for (auto [qtKey, code] : table)
    if (qtKey == key) return code;
  // The ANSI layout's codes for letters and digits.
  static constexpr std::uint32_t letters[26] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                                45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
  static constexpr std::uint32_t digits[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
  // Function keys are where they are on every layout; a recorded Control-F5 needs its code.
  static constexpr std::uint32_t functionKeys[20] = {
      122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
  if (key >= Qt::Key_F1 && key <= Qt::Key_F20) return functionKeys[key - Qt::Key_F1];
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return letters[key - Qt::Key_A];
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return digits[key - Qt::Key_0];
  return QtLocalKeyMonitors::kUnmappedKey;
}

// Pressing a modifier alone is no key-down in the platform vocabulary: a recorder would take
// Control, pressed on the way to Control-Option-K, for a shortcut.
bool isModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return true;
    default:
      return false;
  }
}

std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers) {
  std::uint64_t flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= kModifierShift;
  if (modifiers & Qt::ControlModifier) flags |= kModifierControl;
  if (modifiers & Qt::AltModifier) flags |= kModifierOption;
  if (modifiers & Qt::MetaModifier) flags |= kModifierCommand;
  return flags;
}

}  // namespace

QtLocalKeyMonitors::QtLocalKeyMonitors() = default;

QtLocalKeyMonitors::~QtLocalKeyMonitors() {
  if (installed_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(this);
}

std::optional<LocalKeyMonitors::Token> QtLocalKeyMonitors::addKeyDownMonitor(Handler handler) {
  auto* app = QCoreApplication::instance();
  if (!app) return std::nullopt;
  if (!installed_) {
    app->installEventFilter(this);
    installed_ = true;
  }
  Token token = next_++;
  monitors_.emplace(token, std::move(handler));
  return token;
}

void QtLocalKeyMonitors::removeMonitor(Token token) { monitors_.erase(token); }

KeyEvent QtLocalKeyMonitors::keyEventFrom(const QKeyEvent& event) {
  KeyEvent out;
  out.keyCode = virtualKeyCode(event.key());
  out.modifierFlags = modifierFlags(event.modifiers());
  if (!event.text().isEmpty()) out.characters = event.text().toStdString();
  int key = event.key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    out.charactersIgnoringModifiers = QString(QChar(key)).toLower().toStdString();
  else if (out.characters)
    out.charactersIgnoringModifiers = out.characters;
  return out;
}

bool QtLocalKeyMonitors::eventFilter(QObject* watched, QEvent* event) {
  // A key press reaches the native window first, then the focus widget and its parents: take it
  // once, at the window.
  if (event->type() != QEvent::KeyPress || monitors_.empty()) return false;
  auto* window = qobject_cast<QWindow*>(watched);
  if (!window) return false;
  auto* press = static_cast<QKeyEvent*>(event);
  if (isModifierKey(press->key())) return false;
  KeyEvent key = keyEventFrom(*press);
  WindowID id = window->winId();
  // A handler may remove monitors while it runs.
  auto copy = monitors_;
  for (auto& [token, handler] : copy)
    if (monitors_.count(token) && handler(key, id)) return true;
  return false;
}

}  // namespace tarvolen
