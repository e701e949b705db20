#include "backends/linux/DBusConnect.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>

namespace tarvolen::linux_backend {

namespace {

struct Attempt {
  GDBusConnection* connection = nullptr;
  bool done = false;
};

void onConnected(GObject*, GAsyncResult* result, gpointer data) {
  auto* attempt = static_cast<Attempt*>(data);
  GError* error = nullptr;
  attempt->connection = g_dbus_connection_new_for_address_finish(result, &error);
  g_clear_error(&error);
  attempt->done = true;
}

gboolean cancel(gpointer cancellable) {
  g_cancellable_cancel(G_CANCELLABLE(cancellable));
  return G_SOURCE_REMOVE;
}

gboolean setFlag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

GSource* attachTimer(GMainContext* context, int ms, GSourceFunc function, gpointer data) {
  GSource* timer = g_timeout_source_new(ms);
  g_source_set_callback(timer, function, data, nullptr);
  g_source_attach(timer, context);
  return timer;
}

void detach(GSource* source) {
  g_source_destroy(source);
  g_source_unref(source);
}

GDBusConnection* connectTo(const std::string& address, int timeoutMs, bool messageBus);

}  // namespace

std::optional<std::string> sessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return std::string(address);
  // The per-user bus of systemd-style sessions, which both libraries find by themselves.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string path = std::string(runtime) + "/bus";
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + path;
  }
  return std::nullopt;
}

GDBusConnection* connectToBus(const std::string& address, int timeoutMs) {
  return connectTo(address, timeoutMs, true);
}

namespace {

GDBusConnection* connectTo(const std::string& address, int timeoutMs, bool messageBus) {
  // GDBus has no time-out for the authentication and the Hello of a new connection: connect
  // asynchronously on a context of our own and cancel at the deadline.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  auto* attempt = new Attempt;
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(
          G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
          (messageBus ? G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION : 0)),
      nullptr, cancellable, onConnected, attempt);
  GSource* deadline = attachTimer(context, timeoutMs, cancel, cancellable);
  // Cancelling ends the attempt at its next read; should it not, the attempt is left behind.
  bool gaveUp = false;
  GSource* lastChance = attachTimer(context, timeoutMs + 1000, setFlag, &gaveUp);
  while (!attempt->done && !gaveUp) g_main_context_iteration(context, TRUE);
  detach(deadline);
  detach(lastChance);
  g_main_context_pop_thread_default(context);
  if (!attempt->done) {
    g_cancellable_cancel(cancellable);
    return nullptr;  // the attempt still refers to the context, cancellable and its state
  }
  GDBusConnection* connection = attempt->connection;
  delete attempt;
  g_object_unref(cancellable);
  g_main_context_unref(context);
  if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
  return connection;
}

}  // namespace

}  // namespace tarvolen::linux_backend
