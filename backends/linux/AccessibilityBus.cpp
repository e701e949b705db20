#include "backends/linux/AccessibilityBus.h"

#include <gio/gio.h>

#include "backends/linux/DBusConnect.h"

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr int kCallTimeoutMs = 1000;

}  // namespace

AccessibilityBus::~AccessibilityBus() {
  if (session_) g_object_unref(session_);
}

GDBusConnection* AccessibilityBus::session() {
  std::call_once(sessionOnce_, [this] {
    if (auto address = sessionBusAddress()) session_ = connectToBus(*address, kCallTimeoutMs);
  });
  return session_;
}

// Calls a method of the launcher and returns its reply, or null on any failure.
GVariant* AccessibilityBus::call(const char* interface, const char* method, GVariant* parameters) {
  GDBusConnection* bus = session();
  if (!bus) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  GError* error = nullptr;
  // No auto-start: a launcher started for us would outlive the process.
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kBusName, kBusPath, interface, method, parameters, nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  g_clear_error(&error);
  return reply;
}

bool AccessibilityBus::hasSessionBus() { return session() != nullptr; }

bool AccessibilityBus::answers() { return address().has_value(); }

std::optional<std::string> AccessibilityBus::address() {
  GVariant* reply = call("org.a11y.Bus", "GetAddress", nullptr);
  if (!reply) return std::nullopt;
  std::optional<std::string> result;
  if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(s)"))) {
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    if (address && *address) result = address;
  }
  g_variant_unref(reply);
  return result;
}

bool AccessibilityBus::enable() {
  if (enabled_.load()) return true;
  GVariant* reply =
      call("org.freedesktop.DBus.Properties", "Set",
           g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)));
  if (!reply) return false;
  g_variant_unref(reply);
  enabled_.store(true);
  return true;
}

std::optional<bool> AccessibilityBus::isEnabled() {
  GVariant* reply = call("org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"));
  if (!reply) return std::nullopt;
  std::optional<bool> result;
  GVariant* boxed = nullptr;
  g_variant_get(reply, "(v)", &boxed);
  if (boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN))
    result = g_variant_get_boolean(boxed) != FALSE;
  if (boxed) g_variant_unref(boxed);
  g_variant_unref(reply);
  return result;
}

}  // namespace tarvolen::linux_backend
