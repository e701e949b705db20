#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace tarvolen::linux_backend {

// The session's accessibility bus launcher (org.a11y.Bus on the session bus): where the
// accessibility bus is, and the session's accessibility switch, the IsEnabled property of
// org.a11y.Status. Toolkits that ask for it (Qt, Chromium, GTK 4) expose their trees only while it
// is true. Every contact is bounded by a time-out, and no bus is ever launched for us.
class AccessibilityBus {
 public:
  AccessibilityBus() = default;
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // Whether the session names a session bus and that bus answers.
  bool hasSessionBus();
  // Whether the accessibility bus launcher answers on the session bus.
  bool answers();
  // The accessibility bus's address as the launcher gives it.
  std::optional<std::string> address();
  // Switches the session's accessibility on; after the first success this does nothing.
  bool enable();
  // The current value of the switch; absent when it cannot be read.
  std::optional<bool> isEnabled();

 private:
  GDBusConnection* session();
  GVariant* call(const char* interface, const char* method, GVariant* parameters);

  std::once_flag sessionOnce_;
  GDBusConnection* session_ = nullptr;
  std::atomic<bool> enabled_{false};
};

}  // namespace tarvolen::linux_backend
