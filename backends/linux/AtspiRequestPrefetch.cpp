// Several calls of one request in flight at once.
#include <gio/gio.h>

#include <algorithm>

#include "backends/linux/AtspiRequest.h"

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

struct Pending {
  std::map<std::string, Variant>* replies;
  std::string key;
  bool isProperty;
  int* left;
  bool* timedOut;
};

void onReply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) *pending->timedOut = true;
    g_error_free(error);
  }
  if (reply && pending->isProperty) {
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    reply = value;
  }
  (*pending->replies)[pending->key] = Variant(reply);
  --*pending->left;
  delete pending;
}

bool wants(const std::vector<std::string>& attributes, std::initializer_list<const char*> names) {
  return std::any_of(attributes.begin(), attributes.end(), [&](const std::string& a) {
    return std::find(names.begin(), names.end(), a) != names.end();
  });
}

}  // namespace

void AtspiRequest::send(const std::vector<Call>& calls) {
  if (calls.empty()) return;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  int left = 0;
  bool timedOut = false;
  for (const Call& c : calls) {
    ++left;
    bool isProperty = std::string_view(c.method) == "Get";
    g_dbus_connection_call(connection_.bus(), element_.busName().c_str(), element_.path().c_str(),
                           c.interface, c.method, c.parameters,
                           c.replyType ? G_VARIANT_TYPE(c.replyType) : nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs_, nullptr, onReply,
                           new Pending{&prefetched_, c.key, isProperty, &left, &timedOut});
  }
  // Every call ends by its time-out at the latest.
  while (left > 0) g_main_context_iteration(context, TRUE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (timedOut) {
    connection_.noteStalled(element_.busName());
    stalled_ = true;
  }
}

void AtspiRequest::prefetch(const std::vector<std::string>& attributes) {
  if (stalled_) return;
  auto propertyCall = [](const char* name) {
    return Call{name, "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", kAccessible, name), "(v)"};
  };
  bool wantsValue = wants(attributes, {"AXValue"});
  bool wantsFrame = wants(attributes, {"AXPosition", "AXSize"});
  // The text is asked for only once the role is known not to be a password field's.
  auto textIsReadable = [this] {
    auto r = role();
    return r && *r != ATSPI_ROLE_PASSWORD_TEXT && *r != ATSPI_ROLE_SCROLL_BAR &&
           hasInterface("Text");
  };
  bool roleKnown = role_ || cached_;
  bool interfacesKnown = interfaces_.has_value();

  std::vector<Call> calls;
  if (!roleKnown && wants(attributes, {"AXRole", "AXValue", "AXMinimized"}))
    calls.push_back({"GetRole", kAccessible, "GetRole", nullptr, "(u)"});
  if (!cached_ && !states_ && wants(attributes, {"AXRole", "AXMinimized", "AXDisclosing"}))
    calls.push_back({"GetState", kAccessible, "GetState", nullptr, "(au)"});
  if (!interfacesKnown && (wantsValue || wantsFrame))
    calls.push_back({"GetInterfaces", kAccessible, "GetInterfaces", nullptr, "(as)"});
  if (!cached_ && wants(attributes, {"AXTitle"})) calls.push_back(propertyCall("Name"));
  if (!cached_ && wants(attributes, {"AXDescription"}))
    calls.push_back(propertyCall("Description"));
  if (!(cached_ && cached_->children) && wants(attributes, {"AXChildren", "AXWindows"}))
    calls.push_back({"GetChildren", kAccessible, "GetChildren", nullptr, "(a(so))"});
  if (wantsFrame && !extents_ && (!interfacesKnown || hasInterface("Component")))
    calls.push_back({"GetExtents", "org.a11y.atspi.Component", "GetExtents",
                     g_variant_new("(u)", guint32(ATSPI_COORD_TYPE_SCREEN)), "((iiii))"});
  bool textSent = wantsValue && roleKnown && interfacesKnown && textIsReadable();
  if (textSent)
    calls.push_back(
        {"GetText", "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)"});
  send(calls);
  if (wantsValue && !textSent && !stalled_ && textIsReadable())
    send({{"GetText", "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)"}});
}

}  // namespace tarvolen::linux_backend
