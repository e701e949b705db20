#include "backends/linux/AtspiAccessibility.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "backends/linux/AtspiElement.h"
#include "backends/linux/AtspiLock.h"

// libatspi's own way from a bus name and object path to its object (what every reply naming an
// object goes through). It is exported but not declared in libatspi's headers; there is no public
// way to make an object from a path without asking the application again.
extern "C" AtspiAccessible* _atspi_ref_accessible(const char* app, const char* path);

namespace tarvolen::linux_backend {

namespace {

// libatspi's D-Bus call time-out, process-wide like libatspi's own setting; lock held. Starts at
// libatspi's default.
int callTimeoutMs = 800;

GMainContext* privateContext = nullptr;

// Connects libatspi once per process. Its D-Bus connection is attached to a main context of its
// own, dispatched only under the lock, so that a GUI toolkit's main loop never runs libatspi code
// on another thread.
bool connectOnce() {
  static const bool connected = [] {
    std::lock_guard lock(atspiLock());
    if (atspi_init() > 1) return false;
    if (!atspi_get_a11y_bus()) return false;
    privateContext = g_main_context_new();
    atspi_set_main_context(privateContext);
    return true;
  }();
  return connected;
}

// Handles the signals libatspi has queued before the next request, so none pile up. Lock held.
void drainEvents() {
  if (!privateContext) return;
  for (int i = 0; i < 1000 && g_main_context_iteration(privateContext, FALSE); ++i) {
  }
}

const AtspiElement* atspiElement(const AXElement& element) { return element.as<AtspiElement>(); }

bool isWindowRole(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_FILE_CHOOSER:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_COLOR_CHOOSER:
    case ATSPI_ROLE_FONT_CHOOSER:
      return true;
    default:
      return false;
  }
}

std::string roleName(AtspiRole role, AtspiStateSet* states) {
  auto has = [states](AtspiStateType s) { return states && atspi_state_set_contains(states, s); };
  switch (role) {
    case ATSPI_ROLE_APPLICATION:
      return "AXApplication";
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
      return "AXWindow";
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_FILE_CHOOSER:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_COLOR_CHOOSER:
    case ATSPI_ROLE_FONT_CHOOSER:
      // A modal dialog is shown over (and blocks) the window it belongs to.
      return has(ATSPI_STATE_MODAL) ? "AXSheet" : "AXWindow";
    case ATSPI_ROLE_SCROLL_PANE:
      return "AXScrollArea";
    case ATSPI_ROLE_SCROLL_BAR:
      return "AXScrollBar";
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
      return "AXOutline";
    case ATSPI_ROLE_TABLE:
      return "AXTable";
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
      return "AXList";
    case ATSPI_ROLE_TABLE_ROW:
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_TREE_ITEM:
      return "AXRow";
    case ATSPI_ROLE_TABLE_CELL:
      return "AXCell";
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
      return "AXButton";
    case ATSPI_ROLE_CHECK_BOX:
      return "AXCheckBox";
    case ATSPI_ROLE_RADIO_BUTTON:
      return "AXRadioButton";
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_ACCELERATOR_LABEL:
      return "AXStaticText";
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
      return has(ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXTextField";
    case ATSPI_ROLE_PASSWORD_TEXT:
      return "AXSecureTextField";
    case ATSPI_ROLE_LINK:
      return "AXLink";
    case ATSPI_ROLE_DOCUMENT_WEB:
      return "AXWebArea";
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
      return "AXImage";
    case ATSPI_ROLE_MENU_BAR:
      return "AXMenuBar";
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
      return "AXMenu";
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
      return "AXMenuItem";
    case ATSPI_ROLE_COMBO_BOX:
      return "AXComboBox";
    case ATSPI_ROLE_SLIDER:
      return "AXSlider";
    case ATSPI_ROLE_PROGRESS_BAR:
      return "AXProgressIndicator";
    case ATSPI_ROLE_SPIN_BUTTON:
      return "AXIncrementor";
    case ATSPI_ROLE_PAGE_TAB_LIST:
      return "AXTabGroup";
    case ATSPI_ROLE_TOOL_BAR:
      return "AXToolbar";
    case ATSPI_ROLE_HEADING:
      return "AXHeading";
    default:
      return "AXGroup";
  }
}

// Roles whose name depends on states (modal dialogs, multi-line text).
bool dependsOnStates(AtspiRole role) {
  return isWindowRole(role) || role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY;
}

bool isRowRole(AtspiRole role) {
  return role == ATSPI_ROLE_TABLE_ROW || role == ATSPI_ROLE_LIST_ITEM ||
         role == ATSPI_ROLE_TREE_ITEM;
}

// UTF-16 offsets of a UTF-8 text to the code point offsets AT-SPI counts; absent past the end.
std::optional<int> codePointOffset(const std::string& text, std::int64_t utf16Offset) {
  std::int64_t units = 0;
  int points = 0;
  std::size_t i = 0;
  while (units < utf16Offset) {
    if (i >= text.size()) return std::nullopt;
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += bytes == 4 ? 2 : 1;
    i += bytes;
    ++points;
  }
  if (units != utf16Offset) return std::nullopt;  // inside a surrogate pair
  return points;
}

// Applications that recently let a call run into its time-out, by bus name. Lock held. Further
// requests to them fail at once for a while, so that a search pass asking a hung application for
// the bounds of many hits does not wait for every one of them.
constexpr auto kStallMemory = std::chrono::seconds(2);
std::map<std::string, std::chrono::steady_clock::time_point>& stalledApplications() {
  static std::map<std::string, std::chrono::steady_clock::time_point> stalled;
  return stalled;
}

// The structure of one application, read in one Cache.GetItems call when a walk starts (at its
// "AXWindows" read). GTK answers it from live widgets, so names and states are as fresh as a read
// of each element; only extents and text, which it does not carry, stay per-element calls.
struct CachedNode {
  AtspiRole role = ATSPI_ROLE_INVALID;
  std::string name;
  std::string description;
  std::vector<std::string> interfaces;
  std::uint64_t states = 0;
  // Child paths by index; absent when the snapshot does not hold all of them.
  std::optional<std::vector<std::string>> children;
};

struct Snapshot {
  std::unordered_map<std::string, CachedNode> nodes;
  std::chrono::steady_clock::time_point lastUse;
};

// Each entry serves one request and is then gone, so the snapshot never answers past the walk that
// took it; a snapshot nobody asked for a while is dropped. Lock held.
constexpr auto kSnapshotIdleLifetime = std::chrono::seconds(1);
// Measured: 2,007 items in 221 ms from GTK. A structure read that takes longer than a whole walk's
// budget would only lengthen the scan: such trees are walked element by element instead.
constexpr int kSnapshotTimeoutMs = 800;
// Applications that did not answer GetItems (no cache interface, or a tree too big for the
// time-out) are walked element by element for a while rather than made to wait again. Lock held.
constexpr auto kSnapshotRefusalMemory = std::chrono::seconds(60);
std::map<std::string, std::chrono::steady_clock::time_point>& snapshotRefusals() {
  static std::map<std::string, std::chrono::steady_clock::time_point> refused;
  return refused;
}
std::map<std::string, Snapshot>& snapshots() {
  static std::map<std::string, Snapshot> byBusName;
  return byBusName;
}

std::optional<CachedNode> takeCachedNode(const std::string& busName, const std::string& path) {
  auto& all = snapshots();
  auto now = std::chrono::steady_clock::now();
  // Walks that ended (or stopped early) leave their screen texts behind; they go at the next
  // request to any application.
  std::erase_if(all, [&](const auto& s) { return now - s.second.lastUse > kSnapshotIdleLifetime; });
  auto it = all.find(busName);
  if (it == all.end()) return std::nullopt;
  auto node = it->second.nodes.find(path);
  if (node == it->second.nodes.end()) return std::nullopt;
  it->second.lastUse = now;
  std::optional<CachedNode> result(std::move(node->second));
  it->second.nodes.erase(node);
  if (it->second.nodes.empty()) all.erase(it);
  return result;
}

// A connection of our own to the accessibility bus, for calls libatspi does not offer. GDBus
// connections are thread-safe, so the lock is not needed for it.
GDBusConnection* a11yConnection() {
  static GDBusConnection* connection = []() -> GDBusConnection* {
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session) {
      g_clear_error(&error);
      return nullptr;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
    g_object_unref(session);
    if (!reply) {
      g_clear_error(&error);
      return nullptr;
    }
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_variant_unref(reply);
    g_clear_error(&error);
    if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
  }();
  return connection;
}

std::string shortInterfaceName(const char* name) {
  constexpr const char* prefix = "org.a11y.atspi.";
  std::size_t n = std::strlen(prefix);
  return std::strncmp(name, prefix, n) == 0 ? std::string(name + n) : std::string(name);
}

// The structure of an application; absent when it does not answer GetItems in time (toolkits
// without the cache interface, or a reply too big for the time-out). Called without the lock.
std::optional<Snapshot> readSnapshot(const std::string& busName, int timeoutMs) {
  GDBusConnection* bus = a11yConnection();
  if (!bus || busName.empty()) return std::nullopt;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, busName.c_str(), "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", nullptr,
      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return std::nullopt;
  }
  // Current bridges send (path, app, parent, index, child count, ...); older ones the child list.
  bool indexed = g_variant_is_of_type(reply, G_VARIANT_TYPE("(a((so)(so)(so)iiassusau))"));
  bool listed = g_variant_is_of_type(reply, G_VARIANT_TYPE("(a((so)(so)(so)a(so)assusau))"));
  if (!indexed && !listed) {
    g_variant_unref(reply);
    return std::nullopt;
  }
  Snapshot snapshot;
  // Children found through their parent link, by parent path: (index, path).
  std::unordered_map<std::string, std::vector<std::pair<int, std::string>>> found;
  std::unordered_map<std::string, int> childCounts;
  GVariant* items = g_variant_get_child_value(reply, 0);
  GVariantIter iter;
  g_variant_iter_init(&iter, items);
  while (GVariant* item = g_variant_iter_next_value(&iter)) {
    const gchar* path = nullptr;
    const gchar* parentBus = nullptr;
    const gchar* parentPath = nullptr;
    g_variant_get_child(item, 0, "(&s&o)", nullptr, &path);
    g_variant_get_child(item, 2, "(&s&o)", &parentBus, &parentPath);
    CachedNode node;
    std::size_t next = 3;
    if (indexed) {
      gint32 index = -1, count = -1;
      g_variant_get_child(item, 3, "i", &index);
      g_variant_get_child(item, 4, "i", &count);
      next = 5;
      if (parentBus == busName && index >= 0) found[parentPath].emplace_back(index, path);
      childCounts[path] = count;
    } else {
      GVariant* list = g_variant_get_child_value(item, 3);
      std::vector<std::string> kids;
      GVariantIter kidIter;
      g_variant_iter_init(&kidIter, list);
      const gchar* kidBus = nullptr;
      const gchar* kidPath = nullptr;
      bool complete = true;
      while (g_variant_iter_next(&kidIter, "(&s&o)", &kidBus, &kidPath)) {
        if (kidBus != busName) complete = false;
        kids.emplace_back(kidPath);
      }
      g_variant_unref(list);
      if (complete) node.children = std::move(kids);
      next = 4;
    }
    GVariant* interfaces = g_variant_get_child_value(item, next);
    GVariantIter ifaceIter;
    g_variant_iter_init(&ifaceIter, interfaces);
    const gchar* iface = nullptr;
    while (g_variant_iter_next(&ifaceIter, "&s", &iface))
      node.interfaces.push_back(shortInterfaceName(iface));
    g_variant_unref(interfaces);
    const gchar* name = nullptr;
    const gchar* description = nullptr;
    guint32 role = 0;
    g_variant_get_child(item, next + 1, "&s", &name);
    g_variant_get_child(item, next + 2, "u", &role);
    g_variant_get_child(item, next + 3, "&s", &description);
    node.name = name;
    node.description = description;
    node.role = static_cast<AtspiRole>(role);
    GVariant* states = g_variant_get_child_value(item, next + 4);
    gsize words = 0;
    const guint32* bits =
        static_cast<const guint32*>(g_variant_get_fixed_array(states, &words, sizeof(guint32)));
    for (gsize w = 0; w < words && w < 2; ++w)
      node.states |= static_cast<std::uint64_t>(bits[w]) << (32 * w);
    g_variant_unref(states);
    snapshot.nodes[path] = std::move(node);
    g_variant_unref(item);
  }
  g_variant_unref(items);
  g_variant_unref(reply);

  if (indexed) {
    for (auto& [path, node] : snapshot.nodes) {
      int count = childCounts[path];
      auto kids = found.find(path);
      std::size_t have = kids == found.end() ? 0 : kids->second.size();
      // An element that manages its descendants lists none of them; one whose children are not
      // all here (or not in order) is read live.
      if (count < 0 || have != static_cast<std::size_t>(count) ||
          (node.states >> ATSPI_STATE_MANAGES_DESCENDANTS) & 1)
        continue;
      std::vector<std::string> ordered(count);
      bool complete = true;
      if (kids != found.end()) {
        for (auto& [index, kid] : kids->second) {
          if (index >= count || !ordered[index].empty()) {
            complete = false;
            break;
          }
          ordered[index] = kid;
        }
      }
      if (complete) node.children = std::move(ordered);
    }
  } else {
    for (auto& [path, node] : snapshot.nodes)
      if ((node.states >> ATSPI_STATE_MANAGES_DESCENDANTS) & 1) node.children.reset();
  }
  snapshot.lastUse = std::chrono::steady_clock::now();
  return snapshot;
}

// One request to one element: everything it reads is read at most once, and after the application
// stops answering the rest of the request fails at once instead of waiting for every attribute.
class Request {
 public:
  // `cached` is the element's entry of a walk's snapshot: its structure, read in advance.
  Request(const AtspiElement& element, int timeoutMs, std::optional<CachedNode> cached = {})
      : element_(element),
        obj_(element.accessible()),
        timeoutMs_(timeoutMs),
        cached_(std::move(cached)) {
    if (cached_) interfaces_ = cached_->interfaces;
    auto& stalled = stalledApplications();
    if (auto it = stalled.find(element.busName()); it != stalled.end()) {
      if (std::chrono::steady_clock::now() - it->second < kStallMemory)
        stalled_ = true;
      else
        stalled.erase(it);
    }
  }
  ~Request() {
    if (states_) g_object_unref(states_);
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  AXValue read(const std::string& attribute);
  AXError write(const std::string& attribute, const AXValue& value);
  AXError perform(const std::string& action);
  AXValue boundsForRange(const AXRange& range);

 private:
  // Runs one libatspi call; a GError becomes false (and is freed).
  template <class F>
  bool call(F&& f) {
    if (stalled_) return false;
    GError* error = nullptr;
    auto start = std::chrono::steady_clock::now();
    f(&error);
    if (!error) return true;
    g_error_free(error);
    noteFailure(start);
    return false;
  }
  // Some libatspi calls report no error at all; a failure that took the whole time-out is taken as
  // an application that does not answer.
  void noteFailure(std::chrono::steady_clock::time_point start) {
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= std::chrono::milliseconds(timeoutMs_ * 9 / 10)) {
      stalled_ = true;
      stalledApplications()[element_.busName()] = std::chrono::steady_clock::now();
    }
  }

  AXElement wrap(AtspiAccessible* owned) const {
    if (!owned) return AXElement();
    return AXElement(std::make_shared<const AtspiElement>(owned, element_.pid()));
  }

  std::optional<AtspiRole> role();
  AtspiStateSet* states();
  bool hasState(AtspiStateType state) {
    AtspiStateSet* s = states();
    return s && atspi_state_set_contains(s, state);
  }
  bool isPassword() { return role() == ATSPI_ROLE_PASSWORD_TEXT; }
  bool hasInterface(const char* name);
  std::optional<AtspiRect> extents();
  std::optional<std::vector<AXElement>> children();
  std::optional<std::string> text();
  AXValue value();
  std::optional<AXElement> verticalScrollBar();
  struct Range {
    double min, max, current;
  };
  std::optional<Range> valueRange();
  AXValue rows(bool selectedOnly);
  AXError doAction(const std::vector<std::string>& names);

  const AtspiElement& element_;
  AtspiAccessible* obj_;
  int timeoutMs_;
  std::optional<CachedNode> cached_;
  bool stalled_ = false;
  std::optional<std::optional<AtspiRole>> role_;
  bool statesRead_ = false;
  AtspiStateSet* states_ = nullptr;
  std::optional<std::optional<AtspiRect>> extents_;
  std::optional<std::vector<std::string>> interfaces_;
};

bool Request::hasInterface(const char* name) {
  if (!interfaces_) {
    interfaces_.emplace();
    if (stalled_) return false;
    auto start = std::chrono::steady_clock::now();
    GArray* list = atspi_accessible_get_interfaces(obj_);
    if (!list || list->len == 0) noteFailure(start);
    if (!list) return false;
    for (guint i = 0; i < list->len; ++i) {
      gchar* entry = g_array_index(list, gchar*, i);
      if (entry) interfaces_->push_back(entry);
      g_free(entry);
    }
    g_array_free(list, TRUE);
  }
  return std::find(interfaces_->begin(), interfaces_->end(), name) != interfaces_->end();
}

std::optional<AtspiRole> Request::role() {
  if (!role_ && cached_) role_ = std::optional<AtspiRole>(cached_->role);
  if (!role_) {
    AtspiRole r = ATSPI_ROLE_INVALID;
    bool ok = call([&](GError** e) { r = atspi_accessible_get_role(obj_, e); });
    role_ = ok ? std::optional<AtspiRole>(r) : std::nullopt;
  }
  return *role_;
}

AtspiStateSet* Request::states() {
  if (!statesRead_ && cached_) {
    statesRead_ = true;
    states_ = atspi_state_set_new(nullptr);
    for (int bit = 0; bit < 64; ++bit)
      if ((cached_->states >> bit) & 1)
        atspi_state_set_add(states_, static_cast<AtspiStateType>(bit));
  }
  if (!statesRead_ && !stalled_) {
    statesRead_ = true;
    auto start = std::chrono::steady_clock::now();
    states_ = atspi_accessible_get_state_set(obj_);
    if (!states_ || atspi_state_set_is_empty(states_)) noteFailure(start);
  }
  return states_;
}

std::optional<AtspiRect> Request::extents() {
  if (!extents_) {
    extents_ = std::optional<AtspiRect>();
    if (!hasInterface("Component")) return std::nullopt;
    AtspiRect* rect = nullptr;
    call([&](GError** e) {
      rect = atspi_component_get_extents(ATSPI_COMPONENT(obj_), ATSPI_COORD_TYPE_SCREEN, e);
    });
    if (rect) {
      // GTK places widgets that are scrolled out of a list at G_MININT: such an element has no
      // position on the screen that could be boxed.
      if (rect->width >= 0 && rect->height >= 0 && rect->x != G_MININT && rect->y != G_MININT)
        extents_ = *rect;
      g_free(rect);
    }
  }
  return *extents_;
}

std::optional<std::vector<AXElement>> Request::children() {
  if (cached_ && cached_->children) {
    std::vector<AXElement> result;
    result.reserve(cached_->children->size());
    for (const std::string& path : *cached_->children)
      if (AtspiAccessible* child = _atspi_ref_accessible(element_.busName().c_str(), path.c_str()))
        result.push_back(wrap(child));
    return result;
  }
  int count = -1;
  if (!call([&](GError** e) { count = atspi_accessible_get_child_count(obj_, e); }) || count < 0)
    return std::nullopt;
  std::vector<AXElement> result;
  result.reserve(count);
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* child = nullptr;
    if (!call([&](GError** e) { child = atspi_accessible_get_child_at_index(obj_, i, e); }))
      return stalled_ ? std::nullopt : std::optional(std::move(result));
    if (child) result.push_back(wrap(child));
  }
  return result;
}

std::optional<std::string> Request::text() {
  if (isPassword() || !hasInterface("Text")) return std::nullopt;
  gchar* raw = nullptr;
  if (!call([&](GError** e) { raw = atspi_text_get_text(ATSPI_TEXT(obj_), 0, -1, e); }) || !raw) {
    g_free(raw);
    return std::nullopt;
  }
  std::string result(raw);
  g_free(raw);
  return result;
}

std::optional<Request::Range> Request::valueRange() {
  if (!hasInterface("Value")) return std::nullopt;
  Range r{};
  AtspiValue* v = ATSPI_VALUE(obj_);
  if (!call([&](GError** e) { r.min = atspi_value_get_minimum_value(v, e); }) ||
      !call([&](GError** e) { r.max = atspi_value_get_maximum_value(v, e); }) ||
      !call([&](GError** e) { r.current = atspi_value_get_current_value(v, e); }))
    return std::nullopt;
  return r;
}

AXValue Request::value() {
  auto r = role();
  if (!r) return AXError::cannotComplete;
  if (*r == ATSPI_ROLE_PASSWORD_TEXT) return AXError::noValue;
  if (*r == ATSPI_ROLE_SCROLL_BAR) {
    // A scroll bar's value is the scrolled fraction, as the logic computes content offsets from it.
    auto range = valueRange();
    if (!range) return stalled_ ? AXError::cannotComplete : AXError::noValue;
    if (range->max <= range->min) return 0.0;
    return std::clamp((range->current - range->min) / (range->max - range->min), 0.0, 1.0);
  }
  if (auto t = text()) return *t;
  if (stalled_) return AXError::cannotComplete;
  if (hasInterface("Value")) {
    double current = 0;
    if (call([&](GError** e) { current = atspi_value_get_current_value(ATSPI_VALUE(obj_), e); }))
      return current;
    return AXError::cannotComplete;
  }
  return AXError::noValue;
}

std::optional<AXElement> Request::verticalScrollBar() {
  auto kids = children();
  if (!kids) return std::nullopt;
  std::optional<AXElement> tallest;
  double tallestRatio = 1;
  for (const AXElement& kid : *kids) {
    Request child(*atspiElement(kid), timeoutMs_);
    if (child.role() != ATSPI_ROLE_SCROLL_BAR) continue;
    if (child.hasState(ATSPI_STATE_VERTICAL)) return kid;
    if (child.hasState(ATSPI_STATE_HORIZONTAL)) continue;
    // Without an orientation state, the bar that is taller than wide.
    if (auto e = child.extents();
        e && e->width > 0 && double(e->height) / e->width > tallestRatio) {
      tallestRatio = double(e->height) / e->width;
      tallest = kid;
    }
  }
  return tallest;
}

AXValue Request::rows(bool selectedOnly) {
  if (selectedOnly) {
    if (!hasInterface("Selection")) return AXError::attributeUnsupported;
    AtspiSelection* selection = ATSPI_SELECTION(obj_);
    int count = 0;
    if (!call([&](GError** e) { count = atspi_selection_get_n_selected_children(selection, e); }))
      return AXError::cannotComplete;
    AXArray result;
    for (int i = 0; i < count; ++i) {
      AtspiAccessible* child = nullptr;
      if (!call([&](GError** e) { child = atspi_selection_get_selected_child(selection, i, e); }))
        return AXError::cannotComplete;
      if (child) result.push_back(wrap(child));
    }
    return result;
  }
  auto kids = children();
  if (!kids) return AXError::cannotComplete;
  AXArray result;
  for (const AXElement& kid : *kids) {
    Request child(*atspiElement(kid), timeoutMs_);
    if (auto r = child.role(); r && isRowRole(*r)) result.push_back(kid);
  }
  return result;
}

AXValue Request::read(const std::string& attribute) {
  if (!obj_) return AXError::cannotComplete;
  if (stalled_) return AXError::cannotComplete;
  if (attribute == "AXRole") {
    auto r = role();
    if (!r) return AXError::cannotComplete;
    return roleName(*r, dependsOnStates(*r) ? states() : nullptr);
  }
  if (attribute == "AXTitle" || attribute == "AXDescription") {
    bool title = attribute == "AXTitle";
    if (cached_) return title ? cached_->name : cached_->description;
    gchar* raw = nullptr;
    if (!call([&](GError** e) {
          raw = title ? atspi_accessible_get_name(obj_, e)
                      : atspi_accessible_get_description(obj_, e);
        })) {
      g_free(raw);
      return AXError::cannotComplete;
    }
    std::string result = raw ? raw : "";
    g_free(raw);
    return result;
  }
  if (attribute == "AXValue") return value();
  if (attribute == "AXChildren") {
    auto kids = children();
    if (!kids) return AXError::cannotComplete;
    return AXArray(kids->begin(), kids->end());
  }
  if (attribute == "AXWindows") {
    auto kids = children();
    if (!kids) return AXError::cannotComplete;
    AXArray windows;
    for (const AXElement& kid : *kids) {
      Request child(*atspiElement(kid), timeoutMs_);
      if (auto r = child.role(); r && isWindowRole(*r)) windows.push_back(kid);
    }
    return windows;
  }
  if (attribute == "AXPosition" || attribute == "AXSize") {
    auto e = extents();
    if (!e) return stalled_ ? AXError::cannotComplete : AXError::noValue;
    if (attribute == "AXPosition") return Point{double(e->x), double(e->y)};
    return Size{double(e->width), double(e->height)};
  }
  if (attribute == "AXMinimized") {
    auto r = role();
    if (!r) return AXError::cannotComplete;
    if (!isWindowRole(*r)) return AXError::attributeUnsupported;
    return hasState(ATSPI_STATE_ICONIFIED);
  }
  if (attribute == "AXParent") {
    AtspiAccessible* parent = nullptr;
    if (!call([&](GError** e) { parent = atspi_accessible_get_parent(obj_, e); }))
      return AXError::cannotComplete;
    if (!parent) return AXError::noValue;
    GError* error = nullptr;
    AtspiRole parentRole = atspi_accessible_get_role(parent, &error);
    g_clear_error(&error);
    if (parentRole == ATSPI_ROLE_DESKTOP_FRAME) {  // applications have no parent element
      g_object_unref(parent);
      return AXError::noValue;
    }
    return wrap(parent);
  }
  if (attribute == "AXVerticalScrollBar") {
    if (role() != ATSPI_ROLE_SCROLL_PANE) return AXError::attributeUnsupported;
    auto bar = verticalScrollBar();
    if (!bar) return stalled_ ? AXError::cannotComplete : AXError::noValue;
    return *bar;
  }
  if (attribute == "AXContentSize") {
    // The scroll range of the vertical bar is the part of the content that does not fit (GTK and Qt
    // count it in pixels), so the content is that much taller than the pane.
    if (role() != ATSPI_ROLE_SCROLL_PANE) return AXError::attributeUnsupported;
    auto e = extents();
    auto bar = verticalScrollBar();
    if (!e || !bar) return stalled_ ? AXError::cannotComplete : AXError::noValue;
    Request barRequest(*atspiElement(*bar), timeoutMs_);
    auto range = barRequest.valueRange();
    if (!range) return AXError::noValue;
    return Size{double(e->width), double(e->height) + std::max(0.0, range->max - range->min)};
  }
  if (attribute == "AXRows") return rows(false);
  if (attribute == "AXSelectedRows") return rows(true);
  if (attribute == "AXDisclosing") {
    if (!hasState(ATSPI_STATE_EXPANDABLE)) return AXError::attributeUnsupported;
    return hasState(ATSPI_STATE_EXPANDED);
  }
  return AXError::attributeUnsupported;
}

AXError Request::doAction(const std::vector<std::string>& names) {
  if (!hasInterface("Action")) return AXError::actionUnsupported;
  AtspiAction* action = ATSPI_ACTION(obj_);
  int count = 0;
  if (!call([&](GError** e) { count = atspi_action_get_n_actions(action, e); }))
    return AXError::cannotComplete;
  std::vector<std::string> available;
  for (int i = 0; i < count; ++i) {
    gchar* raw = nullptr;
    if (!call([&](GError** e) { raw = atspi_action_get_action_name(action, i, e); }))
      return AXError::cannotComplete;
    std::string name = raw ? raw : "";
    g_free(raw);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    available.push_back(name);
  }
  for (const std::string& wanted : names) {
    auto found = std::find(available.begin(), available.end(), wanted);
    if (found == available.end()) continue;
    int index = static_cast<int>(found - available.begin());
    gboolean done = FALSE;
    if (!call([&](GError** e) { done = atspi_action_do_action(action, index, e); }))
      return AXError::cannotComplete;
    return done ? AXError::success : AXError::cannotComplete;
  }
  return AXError::actionUnsupported;
}

AXError Request::perform(const std::string& action) {
  if (!obj_) return AXError::cannotComplete;
  if (action == "AXPress") return doAction({"press", "click", "activate", "jump"});
  if (action == "AXScrollToVisible") {
    if (!hasInterface("Component")) return AXError::actionUnsupported;
    gboolean done = FALSE;
    if (!call([&](GError** e) {
          done = atspi_component_scroll_to(ATSPI_COMPONENT(obj_), ATSPI_SCROLL_ANYWHERE, e);
        }))
      return AXError::cannotComplete;
    return done ? AXError::success : AXError::cannotComplete;
  }
  return AXError::actionUnsupported;
}

AXError Request::write(const std::string& attribute, const AXValue& value) {
  if (!obj_) return AXError::cannotComplete;
  if (attribute == "AXValue") {
    const double* number = value.number();
    if (!number || !hasInterface("Value")) return AXError::attributeUnsupported;
    double target = *number;
    if (role() == ATSPI_ROLE_SCROLL_BAR) {
      auto range = valueRange();
      if (!range) return AXError::cannotComplete;
      target = range->min + std::clamp(*number, 0.0, 1.0) * (range->max - range->min);
    }
    gboolean done = FALSE;
    if (!call([&](GError** e) {
          done = atspi_value_set_current_value(ATSPI_VALUE(obj_), target, e);
        }))
      return AXError::cannotComplete;
    return done ? AXError::success : AXError::cannotComplete;
  }
  if (attribute == "AXSelectedRows") {
    const AXArray* rows = value.array();
    if (!rows || !hasInterface("Selection")) return AXError::attributeUnsupported;
    AtspiSelection* selection = ATSPI_SELECTION(obj_);
    gboolean cleared = FALSE;
    if (!call([&](GError** e) { cleared = atspi_selection_clear_selection(selection, e); }))
      return AXError::cannotComplete;
    for (const AXValue& row : *rows) {
      const AXElement* element = row.element();
      const AtspiElement* e = element ? atspiElement(*element) : nullptr;
      if (!e || !e->accessible()) return AXError::illegalArgument;
      int index = -1;
      if (!call([&](GError** err) {
            index = atspi_accessible_get_index_in_parent(e->accessible(), err);
          }) ||
          index < 0)
        return AXError::cannotComplete;
      gboolean selected = FALSE;
      if (!call([&](GError** err) {
            selected = atspi_selection_select_child(selection, index, err);
          }) ||
          !selected)
        return AXError::cannotComplete;
    }
    return AXError::success;
  }
  if (attribute == "AXDisclosing") {
    const bool* wanted = value.boolean();
    if (!wanted) return AXError::illegalArgument;
    if (!hasState(ATSPI_STATE_EXPANDABLE)) return AXError::attributeUnsupported;
    if (hasState(ATSPI_STATE_EXPANDED) == *wanted) return AXError::success;
    // The state differs from the wish, so a toggling action (a GTK expander's "activate") does
    // what is asked.
    std::vector<std::string> actions{*wanted ? "expand" : "collapse", "expand or contract",
                                     "toggle", "activate"};
    AXError result = doAction(actions);
    return result == AXError::actionUnsupported ? AXError::attributeUnsupported : result;
  }
  return AXError::attributeUnsupported;
}

AXValue Request::boundsForRange(const AXRange& range) {
  if (!obj_) return AXError::cannotComplete;
  if (range.location < 0 || range.length < 0) return AXError::illegalArgument;
  if (isPassword() || !hasInterface("Text"))
    return stalled_ ? AXError::cannotComplete : AXError::parameterizedAttributeUnsupported;
  auto t = text();
  if (!t) return AXError::cannotComplete;
  auto start = codePointOffset(*t, range.location);
  auto end = codePointOffset(*t, range.location + range.length);
  if (!start || !end) return AXError::illegalArgument;
  AtspiRect* rect = nullptr;
  if (!call([&](GError** e) {
        rect = atspi_text_get_range_extents(ATSPI_TEXT(obj_), *start, *end, ATSPI_COORD_TYPE_SCREEN,
                                            e);
      }) ||
      !rect) {
    g_free(rect);
    return AXError::cannotComplete;
  }
  Rect result(rect->x, rect->y, rect->width, rect->height);
  g_free(rect);
  return result;
}

}  // namespace

AtspiAccessibility::AtspiAccessibility() : connected_(connectOnce()) {}

AtspiAccessibility::~AtspiAccessibility() = default;

AXElement AtspiAccessibility::applicationElement(ProcessID pid) {
  if (!connected_) return AtspiElement::missingApplication(pid);
  std::lock_guard lock(atspiLock());
  drainEvents();
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (!desktop) return AtspiElement::missingApplication(pid);
  AXElement found;
  GError* error = nullptr;
  int count = atspi_accessible_get_child_count(desktop, &error);
  g_clear_error(&error);
  for (int i = 0; i < count && !found; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
    g_clear_error(&error);
    if (!app) continue;
    guint appPid = atspi_accessible_get_process_id(app, &error);
    g_clear_error(&error);
    if (static_cast<ProcessID>(appPid) == pid) {
      found = AXElement(std::make_shared<const AtspiElement>(app, pid));
    } else {
      g_object_unref(app);
    }
  }
  g_object_unref(desktop);
  return found ? found : AtspiElement::missingApplication(pid);
}

std::optional<ProcessID> AtspiAccessibility::processID(const AXElement& element) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return std::nullopt;
  if (e->pid() != 0) return e->pid();
  if (!e->accessible()) return std::nullopt;
  std::lock_guard lock(atspiLock());
  GError* error = nullptr;
  guint pid = atspi_accessible_get_process_id(e->accessible(), &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  return static_cast<ProcessID>(pid);
}

AXError AtspiAccessibility::setMessagingTimeout(const AXElement& element, double seconds) {
  if (!atspiElement(element)) return AXError::illegalArgument;
  if (seconds < 0 || !std::isfinite(seconds)) return AXError::illegalArgument;
  if (seconds == 0 || !connected_) return AXError::success;
  int ms = std::max(1, static_cast<int>(std::lround(seconds * 1000)));
  std::lock_guard lock(atspiLock());
  if (callTimeoutMs <= ms) return AXError::success;
  callTimeoutMs = ms;
  // The same bound for applications that have just started: a stopped application would otherwise
  // hold a walk for 15 seconds at first contact. Measured: a call to a stopped application then
  // fails after one to four time-outs (with -1 here, after three or more).
  atspi_set_timeout(ms, ms);
  return AXError::success;
}

AXValue AtspiAccessibility::copyAttribute(const AXElement& element, const std::string& attribute) {
  std::vector<AXValue> values = copyAttributes(element, {attribute});
  if (values.empty()) return AXError::illegalArgument;
  return values.front();
}

std::vector<AXValue> AtspiAccessibility::copyAttributes(
    const AXElement& element, const std::vector<std::string>& attributes) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return {};
  if (!connected_) return std::vector<AXValue>(attributes.size(), AXValue(AXError::apiDisabled));
  std::vector<AXValue> values;
  values.reserve(attributes.size());
  bool windowsRead = false;
  int timeoutMs = 0;
  {
    std::lock_guard lock(atspiLock());
    drainEvents();
    Request request(*e, callTimeoutMs, takeCachedNode(e->busName(), e->path()));
    for (const std::string& attribute : attributes) {
      values.push_back(request.read(attribute));
      if (attribute == "AXWindows" && values.back().array()) windowsRead = true;
    }
    timeoutMs = callTimeoutMs;
    // A walk starts here: whatever is left of the last snapshot is not served past it.
    if (windowsRead) snapshots().erase(e->busName());
    auto refused = snapshotRefusals().find(e->busName());
    if (windowsRead && refused != snapshotRefusals().end()) {
      if (std::chrono::steady_clock::now() - refused->second < kSnapshotRefusalMemory)
        windowsRead = false;
      else
        snapshotRefusals().erase(refused);
    }
  }
  if (windowsRead) {
    // Without the lock: other applications' requests go on while this one builds its reply. The
    // application has just answered, so this wait is for a big tree, not a hung one.
    auto snapshot = readSnapshot(e->busName(), std::max(timeoutMs, kSnapshotTimeoutMs));
    std::lock_guard lock(atspiLock());
    if (snapshot)
      snapshots()[e->busName()] = std::move(*snapshot);
    else
      snapshotRefusals()[e->busName()] = std::chrono::steady_clock::now();
  }
  return values;
}

AXValue AtspiAccessibility::copyParameterizedAttribute(const AXElement& element,
                                                       const std::string& attribute,
                                                       const AXValue& parameter) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return AXError::illegalArgument;
  if (attribute != "AXBoundsForRange") return AXError::parameterizedAttributeUnsupported;
  const AXRange* range = parameter.range();
  if (!range) return AXError::illegalArgument;
  if (!connected_) return AXError::apiDisabled;
  std::lock_guard lock(atspiLock());
  drainEvents();
  Request request(*e, callTimeoutMs);
  return request.boundsForRange(*range);
}

AXError AtspiAccessibility::setAttribute(const AXElement& element, const std::string& attribute,
                                         const AXValue& value) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return AXError::illegalArgument;
  if (attribute == "AXManualAccessibility" || attribute == "AXEnhancedUserInterface") {
    const bool* on = value.boolean();
    if (!on) return AXError::illegalArgument;
    // There is no per-application switch on this desktop: the session's one switch stands for all,
    // and it is never switched off again because other assistive software may rely on it.
    if (attribute == "AXManualAccessibility" && *on)
      return bus_.enable() ? AXError::success : AXError::cannotComplete;
    return AXError::success;
  }
  if (!connected_) return AXError::apiDisabled;
  std::lock_guard lock(atspiLock());
  drainEvents();
  Request request(*e, callTimeoutMs);
  return request.write(attribute, value);
}

AXError AtspiAccessibility::performAction(const AXElement& element, const std::string& action) {
  const AtspiElement* e = atspiElement(element);
  if (!e) return AXError::illegalArgument;
  if (!connected_) return AXError::apiDisabled;
  std::lock_guard lock(atspiLock());
  drainEvents();
  Request request(*e, callTimeoutMs);
  return request.perform(action);
}

bool AtspiAccessibility::isProcessTrusted(bool /*prompt*/) { return bus_.answers(); }

}  // namespace tarvolen::linux_backend
