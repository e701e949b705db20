/*
 * Sends D-Bus method calls over one borrowed libdbus connection without waiting between them, and
 * collects the replies as GVariants. send gives a call a slot and files it in waiting_ under its
 * serial; wait pumps the connection, whose filter onMessage matches a reply to its slot and lets
 * take parse it. One deadline, started by the first call sent, covers the whole batch. The slots
 * own the replies until the batch is destroyed, so a result is read after wait and needs its own
 * reference to live longer.
 */
#include "backends/linux/AtspiCallBatch.h"

#include <dbus/dbus.h>
#include <gio/gio.h>

#include <cstring>

namespace tarvolen::linux_backend {

namespace {

bool appendValue(DBusMessageIter& iter, GVariant* child);

// Appends a tuple of strings, numbers and variants of them; false for any other type.
bool appendArguments(DBusMessage* message, GVariant* tuple) {
  DBusMessageIter iter;
  dbus_message_iter_init_append(message, &iter);
  for (gsize i = 0, n = g_variant_n_children(tuple); i < n; ++i) {
    GVariant* child = g_variant_get_child_value(tuple, i);
    bool ok = appendValue(iter, child);
    g_variant_unref(child);
    if (!ok) return false;
  }
  return true;
}

bool appendValue(DBusMessageIter& iter, GVariant* child) {
  bool ok = true;
  switch (g_variant_classify(child)) {
    case G_VARIANT_CLASS_STRING: {
      const char* s = g_variant_get_string(child, nullptr);
      ok = dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &s);
      break;
    }
    case G_VARIANT_CLASS_INT32: {
      dbus_int32_t v = g_variant_get_int32(child);
      ok = dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &v);
      break;
    }
    case G_VARIANT_CLASS_UINT32: {
      dbus_uint32_t v = g_variant_get_uint32(child);
      ok = dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &v);
      break;
    }
    case G_VARIANT_CLASS_DOUBLE: {
      double v = g_variant_get_double(child);
      ok = dbus_message_iter_append_basic(&iter, DBUS_TYPE_DOUBLE, &v);
      break;
    }
    case G_VARIANT_CLASS_VARIANT: {
      GVariant* inner = g_variant_get_variant(child);
      DBusMessageIter sub;
      // The container needs the signature of the inner value up front, and the value is then
      // appended by recursion: a double inside "(ssv)" opens a variant of signature "d".
      ok = dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT,
                                            g_variant_get_type_string(inner), &sub) &&
           appendValue(sub, inner) && dbus_message_iter_close_container(&iter, &sub);
      g_variant_unref(inner);
      break;
    }
    default:
      ok = false;
  }
  return ok;
}

// An application that has gone, or that did not answer in time.
bool meansNoAnswer(const char* error) {
  // Other errors, such as an unknown method, prove that the application is alive and must not
  // count as a time-out.
  for (const char* name :
       {DBUS_ERROR_SERVICE_UNKNOWN, DBUS_ERROR_NAME_HAS_NO_OWNER, DBUS_ERROR_NO_REPLY,
        DBUS_ERROR_TIMEOUT, DBUS_ERROR_TIMED_OUT, DBUS_ERROR_DISCONNECTED})
    if (std::strcmp(error, name) == 0) return true;
  return false;
}

}  // namespace

AtspiCallBatch::AtspiCallBatch(const AtspiRoute& route, int timeoutMs)
    : route_(route), timeoutMs_(timeoutMs) {
  // Without a route the batch has no connection: calls leave null replies, and timedOut_ is not
  // set by this.
  if (!route_.links || route_.busName.empty()) return;
  link_ = route_.links->take();
  if (!link_) {
    // The socket is gone, and the application with it.
    if (route_.direct) route_.links->noteClosed();
    timedOut_ = true;
    return;
  }
  // The connection now holds a raw pointer to this batch, so the batch must stay at its address
  // until the destructor removes the filter.
  dbus_connection_add_filter(
      link_, reinterpret_cast<DBusHandleMessageFunction>(&AtspiCallBatch::onMessage), this,
      nullptr);
}

AtspiCallBatch::~AtspiCallBatch() {
  // Outstanding calls get the rest of their time before the connection goes back. give is told
  // whether any were left unanswered, since their late replies could still arrive on it.
  wait();
  if (link_) {
    dbus_connection_remove_filter(
        link_, reinterpret_cast<DBusHandleMessageFunction>(&AtspiCallBatch::onMessage), this);
    route_.links->give(link_, waiting_.empty());
  }
  for (Slot& slot : slots_)
    if (slot.reply) g_variant_unref(slot.reply);
}

// The slot stays null on any failure: an error reply, an unparsable message or a body of the wrong
// type.
void AtspiCallBatch::take(DBusMessage* reply, Slot& slot) {
  if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
    if (const char* name = dbus_message_get_error_name(reply); name && meansNoAnswer(name))
      timedOut_ = true;
    return;
  }
  // The reply as GVariants, parsed here on the thread that waits for it.
  char* blob = nullptr;
  int length = 0;
  if (!dbus_message_marshal(reply, &blob, &length)) return;
  GError* error = nullptr;
  GDBusMessage* message = g_dbus_message_new_from_blob(reinterpret_cast<guchar*>(blob), length,
                                                       G_DBUS_CAPABILITY_FLAGS_NONE, &error);
  dbus_free(blob);
  if (!message) {
    g_clear_error(&error);
    return;
  }
  GVariant* body = g_dbus_message_get_body(message);
  // Checking the type here lets callers unpack with a fixed format string. The body belongs to the
  // message, hence the extra reference before the message is released.
  if (body && g_variant_is_of_type(body, G_VARIANT_TYPE(slot.replyType)))
    slot.reply = g_variant_ref(body);
  else if (!body && std::strcmp(slot.replyType, "()") == 0)
    slot.reply = g_variant_ref_sink(g_variant_new_tuple(nullptr, 0));
  g_object_unref(message);
}

int AtspiCallBatch::onMessage(DBusConnection*, DBusMessage* message, void* data) {
  auto* batch = static_cast<AtspiCallBatch*>(data);
  const int type = dbus_message_get_type(message);
  // libdbus raises this signal locally when the connection drops. No reply can follow, so waiting_
  // is emptied to end the loop in wait, after noting whether anything was still owed.
  if (type == DBUS_MESSAGE_TYPE_SIGNAL &&
      dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
    if (batch->route_.direct) batch->route_.links->noteClosed();
    if (!batch->waiting_.empty()) batch->timedOut_ = true;
    batch->waiting_.clear();
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  if (type != DBUS_MESSAGE_TYPE_METHOD_RETURN && type != DBUS_MESSAGE_TYPE_ERROR)
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  // A reply to a call of another batch that gave up is not ours: its connection was closed.
  auto it = batch->waiting_.find(dbus_message_get_reply_serial(message));
  if (it == batch->waiting_.end()) return DBUS_HANDLER_RESULT_HANDLED;
  batch->take(message, *it->second);
  batch->waiting_.erase(it);
  return DBUS_HANDLER_RESULT_HANDLED;
}

GVariant** AtspiCallBatch::send(const std::string& path, const char* interface, const char* method,
                                GVariant* parameters, const char* replyType) {
  // Both the returned pointer and waiting_ refer into this slot, so slots_ must not move its
  // elements as it grows. replyType is stored as given and has to outlive the reply; callers pass
  // literals.
  Slot& slot = slots_.emplace_back(Slot{nullptr, replyType});
  if (parameters) g_variant_ref_sink(parameters);
  // A direct connection has no bus to route by name, so the destination is left out.
  DBusMessage* message =
      link_ ? dbus_message_new_method_call(route_.direct ? nullptr : route_.busName.c_str(),
                                           path.c_str(), interface, method)
            : nullptr;
  if (message && (!parameters || appendArguments(message, parameters))) {
    // Keeps the bus from launching a service just to answer a call to a name nobody owns.
    dbus_message_set_auto_start(message, FALSE);
    dbus_uint32_t serial = 0;
    // Set once, so ten calls with a 500 ms limit share 500 ms, not five seconds.
    if (!started_)
      deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    started_ = true;
    // The serial is known only after sending. Filing it afterwards is in time, because replies are
    // dispatched later, in wait.
    if (dbus_connection_send(link_, message, &serial)) waiting_[serial] = &slot;
  }
  if (message) dbus_message_unref(message);
  if (parameters) g_variant_unref(parameters);
  return &slot.reply;
}

GVariant* AtspiCallBatch::callOne(const AtspiRoute& route, int timeoutMs, const std::string& path,
                                  const char* interface, const char* method, GVariant* parameters,
                                  const char* replyType, bool& timedOut) {
  AtspiCallBatch batch(route, timeoutMs);
  GVariant** reply = batch.send(path, interface, method, parameters, replyType);
  batch.wait();
  // Only ever raised, so a caller can pass the same flag to several calls and keep an earlier
  // time-out.
  if (batch.timedOut()) timedOut = true;
  // The batch's destructor drops its own reference on return; this one passes to the caller.
  return *reply ? g_variant_ref(*reply) : nullptr;
}

GVariant** AtspiCallBatch::sendProperty(const std::string& path, const char* interface,
                                        const char* property) {
  return send(path, "org.freedesktop.DBus.Properties", "Get",
              g_variant_new("(ss)", interface, property), "(v)");
}

// Unwraps the "(v)" reply of a property Get. The caller owns the result and still owns the reply;
// a value of another type, say an integer where "d" is asked, gives null.
GVariant* AtspiCallBatch::propertyValue(GVariant* reply, const char* type) {
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE(type))) return value;
  g_variant_unref(value);
  return nullptr;
}

std::optional<double> AtspiCallBatch::numberValue(GVariant* reply) {
  GVariant* value = propertyValue(reply, "d");
  if (!value) return std::nullopt;
  double number = g_variant_get_double(value);
  g_variant_unref(value);
  return number;
}

void AtspiCallBatch::wait() {
  while (link_ && !waiting_.empty()) {
    // Messages already read are handled before blocking on the socket, or a reply sitting in the
    // queue could be waited for until the deadline.
    while (dbus_connection_dispatch(link_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    if (waiting_.empty()) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline_ - std::chrono::steady_clock::now())
                    .count();
    // The remaining time is cut to whole milliseconds, so less than 1 ms counts as expired.
    // Unanswered calls stay in waiting_, which the destructor reports to give.
    if (left <= 0 || !dbus_connection_get_is_connected(link_)) {
      if (!dbus_connection_get_is_connected(link_) && route_.direct) route_.links->noteClosed();
      timedOut_ = true;
      return;
    }
    // Returns as soon as there is traffic, not only at the deadline. With 500 ms allowed and a
    // first reply after 200, the next round blocks for at most about 300.
    dbus_connection_read_write(link_, static_cast<int>(left));
  }
}

}  // namespace tarvolen::linux_backend
