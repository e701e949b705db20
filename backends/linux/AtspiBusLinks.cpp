#include "backends/linux/AtspiBusLinks.h"

#include <dbus/dbus.h>

namespace tarvolen::linux_backend {

namespace {

void discard(DBusConnection* connection) {
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

}  // namespace

AtspiBusLinks::AtspiBusLinks(std::string address, bool messageBus)
    : address_(std::move(address)), messageBus_(messageBus) {
  dbus_threads_init_default();
}

AtspiBusLinks::~AtspiBusLinks() {
  for (DBusConnection* connection : idle_) discard(connection);
}

DBusConnection* AtspiBusLinks::take() {
  {
    std::lock_guard lock(mutex_);
    while (!idle_.empty()) {
      DBusConnection* connection = idle_.back();
      idle_.pop_back();
      if (dbus_connection_get_is_connected(connection)) return connection;
      discard(connection);
    }
  }
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(address_.c_str(), &error);
  dbus_error_free(&error);
  if (!connection) return nullptr;
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  if (messageBus_) {
    // Sent without waiting: the daemon handles it before the calls queued behind it, and its
    // reply is ignored like any reply nobody waits for.
    DBusMessage* hello = dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    dbus_connection_send(connection, hello, nullptr);
    dbus_message_unref(hello);
  }
  return connection;
}

void AtspiBusLinks::noteClosed() {
  closed_ = true;
  std::lock_guard lock(mutex_);
  for (DBusConnection* connection : idle_) discard(connection);
  idle_.clear();
}

void AtspiBusLinks::give(DBusConnection* connection, bool reusable) {
  if (!connection) return;
  if (!reusable || closed_ || !dbus_connection_get_is_connected(connection)) {
    discard(connection);
    return;
  }
  std::lock_guard lock(mutex_);
  idle_.push_back(connection);
}

}  // namespace tarvolen::linux_backend
