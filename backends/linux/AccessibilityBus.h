#pragma once

#include <atomic>
#include <optional>

namespace tarvolen::linux_backend {

// The session's accessibility switch: the IsEnabled property of org.a11y.Status on the session bus.
// Toolkits that ask for it (Qt, Chromium, GTK 4) expose their trees only while it is true.
class AccessibilityBus {
 public:
  // Whether the accessibility bus launcher answers on the session bus.
  bool answers();
  // Switches the session's accessibility on; after the first success this does nothing.
  bool enable();
  // The current value of the switch; absent when it cannot be read.
  std::optional<bool> isEnabled();

 private:
  std::atomic<bool> enabled_{false};
};

}  // namespace tarvolen::linux_backend
