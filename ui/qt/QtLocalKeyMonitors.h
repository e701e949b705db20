#pragma once

#include <QObject>
#include <map>
#include <optional>

#include "platform/LocalKeyMonitors.h"

class QKeyEvent;

namespace tarvolen {

// Key-down monitors on the Qt application: an application event filter sees each key press at its
// native window, before any widget, and drops it when a handler consumes it. The window passed to
// the handlers is that native window's id (QWindow::winId).
class QtLocalKeyMonitors final : public QObject, public LocalKeyMonitors {
 public:
  // Key code for keys the platform vocabulary has no code for; no key policy uses it.
  static constexpr std::uint32_t kUnmappedKey = 0xFFFF;

  QtLocalKeyMonitors();
  ~QtLocalKeyMonitors() override;

  std::optional<Token> addKeyDownMonitor(Handler handler) override;
  void removeMonitor(Token token) override;

  // The event in the platform vocabulary: virtual key code and modifier-flag bits.
  static KeyEvent keyEventFrom(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::map<Token, Handler> monitors_;
  Token next_ = 1;
  bool installed_ = false;
};

}  // namespace tarvolen
