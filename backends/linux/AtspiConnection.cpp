#include "backends/linux/AtspiConnection.h"

#include <gio/gio.h>

#include <cstdlib>

#include "backends/linux/AccessibilityBus.h"
#include "backends/linux/DBusConnect.h"

namespace tarvolen::linux_backend {

namespace {

constexpr auto kStallMemory = std::chrono::seconds(2);
// A bus that has not answered within this does not answer.
constexpr int kContactTimeoutMs = 1000;
// Until a caller sets one; libatspi's default.
constexpr int kDefaultCallTimeoutMs = 800;

}  // namespace

AtspiConnection::AtspiConnection(AccessibilityBus& launcher) {
  std::string address;
  if (const char* given = std::getenv("AT_SPI_BUS_ADDRESS"); given && *given) {
    address = given;
  } else if (auto found = launcher.address()) {
    address = *found;
  } else {
    unavailableReason_ = !sessionBusAddress() ? "no session bus address"
                         : launcher.hasSessionBus()
                             ? "the accessibility bus launcher does not answer"
                             : "the session bus does not answer";
    return;
  }
  bus_ = connectToBus(address, kContactTimeoutMs);
  if (!bus_) unavailableReason_ = "the accessibility bus does not answer";
}

AtspiConnection::~AtspiConnection() {
  if (bus_) g_object_unref(bus_);
}

int AtspiConnection::callTimeoutMs(const std::string& busName) const {
  std::lock_guard lock(mutex_);
  auto it = timeouts_.find(busName);
  return it == timeouts_.end() ? kDefaultCallTimeoutMs : it->second;
}

void AtspiConnection::setCallTimeout(const std::string& busName, int ms) {
  std::lock_guard lock(mutex_);
  timeouts_[busName] = ms;
}

GVariant* AtspiConnection::call(const std::string& busName, const std::string& path,
                                const char* interface, const char* method, GVariant* parameters,
                                const GVariantType* replyType, int timeoutMs) {
  if (!bus_ || isStalled(busName)) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, busName.c_str(), path.c_str(), interface, method, parameters, replyType,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, &error);
  if (error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) noteStalled(busName);
    g_error_free(error);
  }
  return reply;
}

std::optional<ProcessID> AtspiConnection::processOf(const std::string& busName) {
  GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", g_variant_new("(s)", busName.c_str()),
                         G_VARIANT_TYPE("(u)"), kContactTimeoutMs);
  if (!reply) return std::nullopt;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return static_cast<ProcessID>(pid);
}

std::vector<std::pair<std::string, std::string>> AtspiConnection::applications() {
  std::vector<std::pair<std::string, std::string>> result;
  GVariant* reply = call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                         "org.a11y.atspi.Accessible", "GetChildren", nullptr,
                         G_VARIANT_TYPE("(a(so))"), kContactTimeoutMs);
  if (!reply) return result;
  GVariantIter* iter = nullptr;
  const gchar* bus = nullptr;
  const gchar* path = nullptr;
  g_variant_get(reply, "(a(so))", &iter);
  while (g_variant_iter_next(iter, "(&s&o)", &bus, &path)) result.emplace_back(bus, path);
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  return result;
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
