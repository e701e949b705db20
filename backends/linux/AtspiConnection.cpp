#include "backends/linux/AtspiConnection.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include "backends/linux/AtspiLock.h"

namespace tarvolen::linux_backend {

namespace {

constexpr auto kStallMemory = std::chrono::seconds(2);

// libatspi's D-Bus connection is attached to a main context of its own, dispatched only under the
// lock, so that a GUI toolkit's main loop never runs libatspi code on another thread. libatspi
// keeps one connection per process, so this is made once and kept.
GMainContext* libatspiContext() {
  static GMainContext* context = []() -> GMainContext* {
    std::lock_guard lock(atspiLock());
    if (atspi_init() > 1) return nullptr;
    if (!atspi_get_a11y_bus()) return nullptr;
    GMainContext* own = g_main_context_new();
    atspi_set_main_context(own);
    return own;
  }();
  return context;
}

}  // namespace

AtspiConnection::AtspiConnection() : connected_(libatspiContext() != nullptr) {}

AtspiConnection::~AtspiConnection() {
  if (bus_) g_object_unref(bus_);
}

void AtspiConnection::drainEvents() {
  GMainContext* context = libatspiContext();
  if (!context) return;
  for (int i = 0; i < 1000 && g_main_context_iteration(context, FALSE); ++i) {
  }
}

int AtspiConnection::callTimeoutMs() const {
  std::lock_guard lock(mutex_);
  return callTimeoutMs_;
}

void AtspiConnection::shortenCallTimeout(int ms) {
  std::lock_guard atspi(atspiLock());
  {
    std::lock_guard lock(mutex_);
    if (callTimeoutMs_ <= ms) return;
    callTimeoutMs_ = ms;
  }
  // The same bound for applications that have just started: a stopped application would otherwise
  // hold a walk for 15 seconds at first contact. Measured: a call to a stopped application then
  // fails after one to four time-outs (with -1 here, after three or more).
  atspi_set_timeout(ms, ms);
}

GDBusConnection* AtspiConnection::bus() {
  std::call_once(busOnce_, [this] {
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session) {
      g_clear_error(&error);
      return;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
    g_object_unref(session);
    if (!reply) {
      g_clear_error(&error);
      return;
    }
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    bus_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_variant_unref(reply);
    g_clear_error(&error);
    if (bus_) g_dbus_connection_set_exit_on_close(bus_, FALSE);
  });
  return bus_;
}

bool AtspiConnection::isStalled(const std::string& busName) {
  std::lock_guard lock(mutex_);
  auto it = stalled_.find(busName);
  if (it == stalled_.end()) return false;
  if (std::chrono::steady_clock::now() - it->second < kStallMemory) return true;
  stalled_.erase(it);
  return false;
}

void AtspiConnection::noteStalled(const std::string& busName) {
  std::lock_guard lock(mutex_);
  stalled_[busName] = std::chrono::steady_clock::now();
}

}  // namespace tarvolen::linux_backend
