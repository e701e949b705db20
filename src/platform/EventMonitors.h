#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tarvolen {

// Global monitors of other applications' input events; handlers run on the main thread.
class EventMonitors {
 public:
  using Token = std::uint64_t;
  virtual ~EventMonitors() = default;
  // Scroll-wheel events anywhere; nothing when the system refuses the monitor.
  virtual std::optional<Token> addGlobalScrollMonitor(std::function<void()> handler) = 0;
  virtual void removeMonitor(Token token) = 0;
};

}  // namespace tarvolen
