#pragma once

#include "search/KeyCatcher.h"

namespace tarvolen::fake {

// Keeps the handlers it was made with so that a test can type into them.
class FakeKeyCatcher final : public KeyCatcher {
 public:
  explicit FakeKeyCatcher(KeyCatcherHandlers handlers) : handlers(std::move(handlers)) {}
  void start() override {
    ++starts;
    running = true;
  }
  void stop() override {
    ++stops;
    running = false;
  }

  // A key typed before the panel has focus, passed on as the real catcher does.
  void type(const KeyEvent& event) {
    if (running && !handlers.isFocused()) handlers.deliver(event);
  }

  KeyCatcherHandlers handlers;
  int starts = 0;
  int stops = 0;
  bool running = false;
};

}  // namespace tarvolen::fake
