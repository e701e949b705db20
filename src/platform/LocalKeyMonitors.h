#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/KeyEvent.h"

namespace tarvolen {

// Identifies one of this application's windows.
using WindowID = std::uint64_t;

// Monitors of this application's own key-down events, seen before they are dispatched (main
// thread).
class LocalKeyMonitors {
 public:
  using Token = std::uint64_t;
  // Returns true to consume the event; `window` is the window the event is meant for.
  using Handler = std::function<bool(const KeyEvent& event, WindowID window)>;

  virtual ~LocalKeyMonitors() = default;
  // Nothing when the monitor cannot be installed.
  virtual std::optional<Token> addKeyDownMonitor(Handler handler) = 0;
  virtual void removeMonitor(Token token) = 0;
};

}  // namespace tarvolen
