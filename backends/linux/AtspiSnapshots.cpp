#include "backends/linux/AtspiSnapshots.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tarvolen::linux_backend {

namespace {

constexpr auto kIdleLifetime = std::chrono::seconds(1);
constexpr auto kRefusalMemory = std::chrono::seconds(60);
// Measured: 2,007 items in 221 ms; 3,000 no longer within 800 ms.
constexpr long kMaxSnapshotElements = 2500;
constexpr long kMaxDirectElements = 20000;
// Measured: 2,007 items in 221 ms from GTK. A structure read that takes longer than a whole walk's
// budget would only lengthen the scan: such trees are walked element by element instead.
constexpr int kReadTimeoutMs = 800;

}  // namespace

std::string shortInterfaceName(const char* name) {
  constexpr const char* prefix = "org.a11y.atspi.";
  std::size_t n = std::strlen(prefix);
  return std::strncmp(name, prefix, n) == 0 ? std::string(name + n) : std::string(name);
}

std::optional<AtspiSnapshotNode> AtspiSnapshots::take(const std::string& busName,
                                                      const std::string& path) {
  std::lock_guard lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  // Walks that ended (or stopped early) leave their screen texts behind; they go at the next
  // request to any application.
  std::erase_if(byBusName_, [&](const auto& s) { return now - s.second.lastUse > kIdleLifetime; });
  auto it = byBusName_.find(busName);
  if (it == byBusName_.end()) return std::nullopt;
  auto node = it->second.nodes.find(path);
  if (node == it->second.nodes.end()) return std::nullopt;
  it->second.lastUse = now;
  std::optional<AtspiSnapshotNode> result(std::move(node->second));
  it->second.nodes.erase(node);
  if (it->second.nodes.empty()) byBusName_.erase(it);
  return result;
}

void AtspiSnapshots::put(const std::string& busName, const std::string& path,
                         AtspiSnapshotNode node) {
  std::lock_guard lock(mutex_);
  Entry& entry = byBusName_[busName];
  entry.lastUse = std::chrono::steady_clock::now();
  entry.nodes[path] = std::move(node);
}

void AtspiSnapshots::keepSiblings(const std::string& busName,
                                  const std::vector<std::string>& children) {
  std::lock_guard lock(mutex_);
  Listed& listed = listed_[busName];
  for (const std::string& child : children) {
    listed.index[child] = listed.order.size();
    listed.order.push_back(child);
  }
}

std::vector<std::string> AtspiSnapshots::listedAfter(const std::string& busName,
                                                     const std::string& path, std::size_t n) {
  std::lock_guard lock(mutex_);
  auto app = listed_.find(busName);
  if (app == listed_.end()) return {};
  auto at = app->second.index.find(path);
  if (at == app->second.index.end()) return {};
  const auto& order = app->second.order;
  std::size_t from = at->second + 1;
  return std::vector<std::string>(order.begin() + std::min(from, order.size()),
                                  order.begin() + std::min(from + n, order.size()));
}

void AtspiSnapshots::forget(const std::string& busName) {
  std::lock_guard lock(mutex_);
  listed_.erase(busName);
  byBusName_.erase(busName);
  // A search pass of the last walk may still be boxing its hits: forgotten, a text of megabytes
  // was read again for every box.
  auto texts = texts_.extract(busName);
  lastTexts_.erase(busName);
  if (texts) lastTexts_.insert(std::move(texts));
}

void AtspiSnapshots::keepText(const std::string& busName, const std::string& path,
                              std::string text) {
  std::lock_guard lock(mutex_);
  texts_[busName][path] = std::make_shared<const std::string>(std::move(text));
}

std::shared_ptr<const std::string> AtspiSnapshots::keptText(const std::string& busName,
                                                            const std::string& path) {
  std::lock_guard lock(mutex_);
  for (const auto* generation : {&texts_, &lastTexts_}) {
    auto app = generation->find(busName);
    if (app == generation->end()) continue;
    auto text = app->second.find(path);
    if (text != app->second.end()) return text->second;
  }
  return nullptr;
}

void AtspiSnapshots::countRequest(const std::string& busName) {
  std::lock_guard lock(mutex_);
  ++requests_[busName];
}

void AtspiSnapshots::countChildren(const std::string& busName, std::size_t children) {
  std::lock_guard lock(mutex_);
  discovered_[busName] += static_cast<long>(children);
}

bool AtspiSnapshots::isKnownSmall(const std::string& busName) {
  std::lock_guard lock(mutex_);
  return isKnownSmallLocked(busName);
}

bool AtspiSnapshots::mayConnectDirectly(const std::string& busName) {
  std::lock_guard lock(mutex_);
  auto discovered = lastDiscovered_.find(busName);
  return discovered != lastDiscovered_.end() && discovered->second <= kMaxDirectElements &&
         !large_.count(busName);
}

bool AtspiSnapshots::isKnownSmallLocked(const std::string& busName) {
  auto size = lastWalkRequests_.find(busName);
  if (size == lastWalkRequests_.end() || size->second > kMaxSnapshotElements) return false;
  if (large_.count(busName)) return false;
  auto refused = refusals_.find(busName);
  if (refused == refusals_.end()) return true;
  if (std::chrono::steady_clock::now() - refused->second < kRefusalMemory) return false;
  refusals_.erase(refused);
  return true;
}

bool AtspiSnapshots::startWalk(const std::string& busName) {
  std::lock_guard lock(mutex_);
  byBusName_.erase(busName);
  long last = std::exchange(requests_[busName], 0);
  long discovered = std::exchange(discovered_[busName], 0);
  if (last > 0) lastDiscovered_[busName] = discovered;
  // A walk that stopped early (its budget, its node limit) has not seen the whole tree, which holds
  // at least what it discovered. Taken as too big for a snapshot, one early stop kept every later
  // walk element by element, slower, so that it stopped early again; a snapshot that proves too
  // big is refused and remembered.
  if (last > 0) lastWalkRequests_[busName] = std::max(last, discovered);
  return isKnownSmallLocked(busName);
}

void AtspiSnapshots::noteLargeContainer(const std::string& busName) {
  std::lock_guard lock(mutex_);
  large_.insert(busName);
}

void AtspiSnapshots::read(GDBusConnection* bus, const std::string& busName, int timeoutMs) {
  auto snapshot = readAtspiSnapshot(bus, busName, std::max(timeoutMs, kReadTimeoutMs));
  std::lock_guard lock(mutex_);
  if (snapshot)
    byBusName_[busName] = Entry{std::move(*snapshot), std::chrono::steady_clock::now()};
  else
    refusals_[busName] = std::chrono::steady_clock::now();
}

std::optional<AtspiSnapshot> readAtspiSnapshot(GDBusConnection* bus, const std::string& busName,
                                               int timeoutMs) {
  if (!bus || busName.empty()) return std::nullopt;
  GError* error = nullptr;
  // GTK's bridge offers the cache interface only to a client that has asked for the application's
  // own bus address.
  if (GVariant* address = g_dbus_connection_call_sync(
          bus, busName.c_str(), "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application",
          "GetApplicationBusAddress", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs,
          nullptr, &error))
    g_variant_unref(address);
  g_clear_error(&error);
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
  AtspiSnapshot snapshot;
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
    AtspiSnapshotNode node;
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
      if (complete) {
        node.childCount = static_cast<int>(kids.size());
        node.children = std::move(kids);
      }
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
    snapshot[path] = std::move(node);
    g_variant_unref(item);
  }
  g_variant_unref(items);
  g_variant_unref(reply);

  if (indexed) {
    for (auto& [path, node] : snapshot) {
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
      if (complete) {
        node.children = std::move(ordered);
        node.childCount = count;
      }
    }
  } else {
    for (auto& [path, node] : snapshot)
      if ((node.states >> ATSPI_STATE_MANAGES_DESCENDANTS) & 1) node.children.reset();
  }
  return snapshot;
}

}  // namespace tarvolen::linux_backend
