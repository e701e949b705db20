#include "backends/linux/AtspiSnapshotRead.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>
#include <mutex>

#include "backends/linux/AtspiLock.h"
#include "backends/linux/AtspiRoles.h"

extern "C" AtspiAccessible* _atspi_ref_accessible(const char* app, const char* path);

namespace tarvolen::linux_backend {

namespace {

// The replies of calls sent at once; each ends by its time-out at the latest.
struct Replies {
  GVariant* extents = nullptr;
  GVariant* text = nullptr;
  int left = 0;
  bool timedOut = false;
};

struct Slot {
  Replies* replies;
  GVariant** into;
};

void onReply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* slot = static_cast<Slot*>(data);
  GError* error = nullptr;
  *slot->into = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) slot->replies->timedOut = true;
    g_error_free(error);
  }
  --slot->replies->left;
  delete slot;
}

bool wants(const std::vector<std::string>& attributes, const char* name) {
  return std::find(attributes.begin(), attributes.end(), name) != attributes.end();
}

}  // namespace

AtspiSnapshotRead::AtspiSnapshotRead(const AtspiElement& element, const AtspiSnapshotNode& node,
                                     AtspiConnection& connection, int timeoutMs)
    : element_(element), node_(node), connection_(connection), timeoutMs_(timeoutMs) {}

bool AtspiSnapshotRead::hasInterface(const char* name) const {
  return std::find(node_.interfaces.begin(), node_.interfaces.end(), name) !=
         node_.interfaces.end();
}

bool AtspiSnapshotRead::isTextReadable() const {
  return node_.role != ATSPI_ROLE_PASSWORD_TEXT && hasInterface("Text");
}

bool AtspiSnapshotRead::canRead(const std::vector<std::string>& attributes) const {
  static const std::vector<std::string> readable{"AXRole",        "AXSubrole", "AXTitle",
                                                 "AXDescription", "AXValue",   "AXChildren",
                                                 "AXPosition",    "AXSize"};
  if (!connection_.bus() || !node_.children) return false;
  for (const std::string& a : attributes)
    if (std::find(readable.begin(), readable.end(), a) == readable.end()) return false;
  // Values other than texts (a scroll bar's fraction, a slider's number) take the full request.
  bool plainValue = node_.role == ATSPI_ROLE_PASSWORD_TEXT || isTextReadable() ||
                    (node_.role != ATSPI_ROLE_SCROLL_BAR && !hasInterface("Value"));
  return !wants(attributes, "AXValue") || plainValue;
}

std::vector<AXValue> AtspiSnapshotRead::read(const std::vector<std::string>& attributes) {
  Replies replies;
  bool stalled = connection_.isStalled(element_.busName());
  if (!stalled) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    auto send = [&](const char* interface, const char* method, GVariant* parameters,
                    const char* type, GVariant** into) {
      ++replies.left;
      g_dbus_connection_call(connection_.bus(), element_.busName().c_str(), element_.path().c_str(),
                             interface, method, parameters, G_VARIANT_TYPE(type),
                             G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs_, nullptr, onReply,
                             new Slot{&replies, into});
    };
    if ((wants(attributes, "AXPosition") || wants(attributes, "AXSize")) &&
        hasInterface("Component"))
      send("org.a11y.atspi.Component", "GetExtents",
           g_variant_new("(u)", guint32(ATSPI_COORD_TYPE_SCREEN)), "((iiii))", &replies.extents);
    if (wants(attributes, "AXValue") && isTextReadable())
      send("org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)", &replies.text);
    while (replies.left > 0) g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (replies.timedOut) {
      connection_.noteStalled(element_.busName());
      stalled = true;
    }
  }

  std::optional<Rect> frame;
  if (replies.extents) {
    gint32 x = 0, y = 0, w = 0, h = 0;
    g_variant_get(replies.extents, "((iiii))", &x, &y, &w, &h);
    g_variant_unref(replies.extents);
    // GTK places widgets that are scrolled out of a list at G_MININT.
    if (w >= 0 && h >= 0 && x != G_MININT && y != G_MININT) frame = Rect(x, y, w, h);
  }
  std::optional<std::string> text;
  if (replies.text) {
    const gchar* raw = nullptr;
    g_variant_get(replies.text, "(&s)", &raw);
    text = raw ? raw : "";
    g_variant_unref(replies.text);
  }

  std::vector<AXValue> values;
  values.reserve(attributes.size());
  for (const std::string& a : attributes) {
    if (a == "AXRole") {
      values.push_back(roleName(node_.role, node_.states));
    } else if (a == "AXMinimized") {
      if (isWindowRole(node_.role))
        values.push_back(bool((node_.states >> ATSPI_STATE_ICONIFIED) & 1));
      else
        values.push_back(AXError::attributeUnsupported);
    } else if (a == "AXTitle") {
      values.push_back(node_.name);
    } else if (a == "AXDescription") {
      values.push_back(node_.description);
    } else if (a == "AXChildren") {
      AXArray children;
      std::lock_guard lock(atspiLock());  // libatspi's objects, made without asking anyone
      for (const std::string& path : *node_.children)
        if (AtspiAccessible* child =
                _atspi_ref_accessible(element_.busName().c_str(), path.c_str()))
          children.push_back(
              AXElement(std::make_shared<const AtspiElement>(child, element_.pid())));
      values.push_back(std::move(children));
    } else if (a == "AXValue") {
      if (node_.role == ATSPI_ROLE_PASSWORD_TEXT)
        values.push_back(AXError::noValue);
      else if (text)
        values.push_back(*text);
      else
        values.push_back(stalled ? AXError::cannotComplete : AXError::noValue);
    } else if (a == "AXPosition" || a == "AXSize") {
      if (frame)
        values.push_back(a == "AXPosition" ? AXValue(frame->origin) : AXValue(frame->size));
      else
        values.push_back(stalled ? AXError::cannotComplete : AXError::noValue);
    } else {
      values.push_back(AXError::attributeUnsupported);
    }
  }
  return values;
}

}  // namespace tarvolen::linux_backend
