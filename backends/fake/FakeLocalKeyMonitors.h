/*
 * Stores key-down handlers by token and offers a test's key events to them until one returns true.
 * Tokens count upwards, which makes the map's order the order of installation.
 */
#pragma once

#include <map>
#include <optional>

#include "platform/LocalKeyMonitors.h"

namespace tarvolen::fake {

class FakeLocalKeyMonitors final : public LocalKeyMonitors {
 public:
  std::optional<Token> addKeyDownMonitor(Handler handler) override {
    ++addCount;
    if (refuse) return std::nullopt;
    Token t = next_++;
    monitors_[t] = std::move(handler);
    return t;
  }
  void removeMonitor(Token token) override {
    ++removeCount;
    monitors_.erase(token);
  }

  // Runs the event through the monitors in installation order; true when one consumed it.
  bool keyDown(const KeyEvent& event, WindowID window) {
    // Walks a copy so that a handler may add or remove monitors; one removed midway still sees
    // this event.
    auto copy = monitors_;
    for (auto& [t, handler] : copy)
      if (handler(event, window)) return true;
    return false;
  }
  std::size_t monitorCount() const { return monitors_.size(); }

  bool refuse = false;
  int addCount = 0;
  int removeCount = 0;

 private:
  std::map<Token, Handler> monitors_;
  Token next_ = 1;
};

}  // namespace tarvolen::fake
