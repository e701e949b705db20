#pragma once

#include <functional>
#include <memory>

#include "platform/KeyEvent.h"

namespace tarvolen {

// The three operations the early key catcher is created with.
struct KeyCatcherHandlers {
  std::function<bool()> isFocused;               // keys go to the panel itself while true
  std::function<void(const KeyEvent&)> deliver;  // a key typed before the panel has focus
  std::function<void()> escape;                  // Escape pressed anywhere
};

// Catches keys typed before the panel has focus (main thread).
class KeyCatcher {
 public:
  virtual ~KeyCatcher() = default;
  // Replaces any running catcher.
  virtual void start() = 0;
  // Harmless when none runs.
  virtual void stop() = 0;
};

using KeyCatcherFactory = std::function<std::unique_ptr<KeyCatcher>(KeyCatcherHandlers)>;

}  // namespace tarvolen
