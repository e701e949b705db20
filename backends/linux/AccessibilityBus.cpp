#include "backends/linux/AccessibilityBus.h"

#include <gio/gio.h>

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr int kCallTimeoutMs = 1000;

// Calls a method of the launcher and returns its reply, or null on any failure.
GVariant* call(const char* interface, const char* method, GVariant* parameters) {
  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!session) {
    g_clear_error(&error);
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      session, kBusName, kBusPath, interface, method, parameters, nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  g_clear_error(&error);
  g_object_unref(session);
  return reply;
}

}  // namespace

bool AccessibilityBus::answers() {
  GVariant* reply = call("org.a11y.Bus", "GetAddress", nullptr);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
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
