#include "backends/linux/AtspiBusTree.h"

#include <gio/gio.h>

#include <algorithm>

#include "backends/linux/AtspiCallBatch.h"
#include "backends/linux/AtspiRoles.h"

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
// Children in view of one big container: more than a screen shows. A grid wider than its view
// has children beside the view in every row; those are scanned, up to a bound.
constexpr int kMaxInView = 1500;
constexpr int kMaxScanned = 4 * kMaxInView;
// Children asked for in one round trip.
constexpr int kProbeBatch = 64;
constexpr int kMaxDepth = 24;

GVariant** sendExtents(AtspiCallBatch& batch, const std::string& path) {
  return batch.send(path, "org.a11y.atspi.Component", "GetExtents",
                    g_variant_new("(u)", guint32(ATSPI_COORD_TYPE_SCREEN)), "((iiii))");
}

// A real place on the screen; GTK gives G_MININT to what is scrolled out of a list.
std::optional<Rect> extentsOf(GVariant* reply) {
  if (!reply) return std::nullopt;
  gint32 x = 0, y = 0, w = 0, h = 0;
  g_variant_get(reply, "((iiii))", &x, &y, &w, &h);
  if (w < 0 || h < 0 || x == G_MININT || y == G_MININT) return std::nullopt;
  return Rect(x, y, w, h);
}

std::optional<std::string> pathOf(GVariant* reply, const char* type) {
  if (!reply) return std::nullopt;
  const gchar* path = nullptr;
  g_variant_get(reply, type, nullptr, &path);
  return std::string(path ? path : "");
}

std::vector<std::string> pathsOf(GVariant* reply) {
  std::vector<std::string> paths;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(a(so))", &iter);
  const gchar* path = nullptr;
  while (g_variant_iter_next(iter, "(&s&o)", nullptr, &path)) paths.emplace_back(path);
  g_variant_iter_free(iter);
  return paths;
}

std::uint64_t statesOf(GVariant* reply) {
  if (!reply) return 0;
  GVariant* array = g_variant_get_child_value(reply, 0);
  gsize words = 0;
  const auto* bits =
      static_cast<const guint32*>(g_variant_get_fixed_array(array, &words, sizeof(guint32)));
  std::uint64_t states = 0;
  for (gsize w = 0; w < words && w < 2; ++w) states |= std::uint64_t(bits[w]) << (32 * w);
  g_variant_unref(array);
  return states;
}

struct Child {
  std::string path;
  std::optional<Rect> frame;
};

// Children `first` to `first + n - 1` with their extents, in two round trips.
std::vector<Child> probe(const AtspiRoute& route, const std::string& path, int first, int n,
                         int timeoutMs) {
  std::vector<Child> children;
  {
    AtspiCallBatch batch(route, timeoutMs);
    std::vector<GVariant**> replies;
    for (int i = first; i < first + n; ++i)
      replies.push_back(
          batch.send(path, kAccessible, "GetChildAtIndex", g_variant_new("(i)", i), "((so))"));
    batch.wait();
    for (GVariant** reply : replies) {
      auto child = pathOf(*reply, "((&so))");
      if (!child) return children;
      children.push_back({*child, std::nullopt});
    }
  }
  AtspiCallBatch batch(route, timeoutMs);
  std::vector<GVariant**> replies;
  for (const Child& child : children) replies.push_back(sendExtents(batch, child.path));
  batch.wait();
  for (std::size_t i = 0; i < children.size(); ++i) children[i].frame = extentsOf(*replies[i]);
  return children;
}

// What of `path` the screen can show: its extents clipped by its ancestors' up to the nearest
// scroll pane or window.
std::optional<Rect> visiblePart(const AtspiRoute& route, std::string path, int timeoutMs) {
  std::optional<Rect> visible;
  for (int depth = 0; depth < kMaxDepth && path != kRoot; ++depth) {
    AtspiCallBatch batch(route, timeoutMs);
    GVariant** role = batch.send(path, kAccessible, "GetRole", nullptr, "(u)");
    GVariant** extents = sendExtents(batch, path);
    GVariant** parent = batch.send(path, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", kAccessible, "Parent"), "(v)");
    batch.wait();
    if (!*role || !*parent) return visible;
    auto frame = extentsOf(*extents);
    if (frame) visible = visible ? visible->intersection(*frame) : *frame;
    guint32 r = 0;
    g_variant_get(*role, "(u)", &r);
    if (depth > 0 && (r == ATSPI_ROLE_SCROLL_PANE || isWindowRole(static_cast<AtspiRole>(r))))
      return visible;
    GVariant* value = nullptr;
    g_variant_get(*parent, "(v)", &value);
    auto next =
        g_variant_is_of_type(value, G_VARIANT_TYPE("(so)")) ? pathOf(value, "(&so)") : std::nullopt;
    g_variant_unref(value);
    if (!next) return visible;
    path = *next;
  }
  return visible;
}

}  // namespace

std::optional<std::size_t> sheetOwner(const std::vector<AtspiTopLevel>& windows,
                                      std::size_t sheet) {
  const AtspiTopLevel& s = windows[sheet];
  if (roleName(s.role, s.states) != "AXSheet" || !s.frame) return std::nullopt;
  // Dialogs are placed centred on the window they belong to.
  const Point centre = s.frame->center();
  std::optional<std::size_t> owner;
  double nearest = 0;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const AtspiTopLevel& w = windows[i];
    if (i == sheet || !w.frame || !w.frame->contains(centre) || !isWindowRole(w.role) ||
        roleName(w.role, w.states) == "AXSheet")
      continue;
    double dx = w.frame->midX() - centre.x, dy = w.frame->midY() - centre.y;
    if (!owner || dx * dx + dy * dy < nearest) {
      owner = i;
      nearest = dx * dx + dy * dy;
    }
  }
  return owner;
}

std::optional<std::vector<std::string>> childPaths(const AtspiRoute& route, const std::string& path,
                                                   int timeoutMs) {
  AtspiCallBatch batch(route, timeoutMs);
  GVariant** reply = batch.send(path, kAccessible, "GetChildren", nullptr, "(a(so))");
  batch.wait();
  if (!*reply) return std::nullopt;
  return pathsOf(*reply);
}

std::vector<std::string> childPathsInView(const AtspiRoute& route, const std::string& path,
                                          int count, int timeoutMs) {
  auto firstOnes = [&] {
    std::vector<std::string> paths;
    for (Child& c : probe(route, path, 0, std::min(count, kMaxInView), timeoutMs))
      paths.push_back(std::move(c.path));
    return paths;
  };
  auto view = visiblePart(route, path, timeoutMs);
  auto ends = probe(route, path, 0, 1, timeoutMs);
  auto last = probe(route, path, count - 1, 1, timeoutMs);
  if (!view || view->isEmpty() || ends.empty() || last.empty() || !ends[0].frame || !last[0].frame)
    return firstOnes();
  // The direction the children follow each other in: down or across, forwards or backwards (GTK's
  // grid lists its children last first).
  const Rect first = *ends[0].frame, final = *last[0].frame;
  const bool vertical = final.minY() != first.minY();
  if (!vertical && final.minX() == first.minX()) return firstOnes();
  const double sign =
      (vertical ? final.minY() > first.minY() : final.minX() > first.minX()) ? 1 : -1;
  auto start = [&](const Rect& r) {
    return sign > 0 ? (vertical ? r.minY() : r.minX()) : -(vertical ? r.maxY() : r.maxX());
  };
  auto end = [&](const Rect& r) {
    return sign > 0 ? (vertical ? r.maxY() : r.maxX()) : -(vertical ? r.minY() : r.minX());
  };
  const double viewStart = start(*view), viewEnd = end(*view);

  // The first child that ends past the view's start.
  int lo = 0, hi = count - 1;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    auto probed = probe(route, path, mid, 1, timeoutMs);
    if (probed.empty() || !probed[0].frame) return firstOnes();
    if (end(*probed[0].frame) > viewStart)
      hi = mid;
    else
      lo = mid + 1;
  }
  std::vector<std::string> paths;
  for (int at = lo;
       at < count && at - lo < kMaxScanned && static_cast<int>(paths.size()) < kMaxInView;
       at += kProbeBatch) {
    auto children = probe(route, path, at, std::min(kProbeBatch, count - at), timeoutMs);
    if (children.empty()) break;
    for (Child& c : children) {
      if (c.frame && start(*c.frame) >= viewEnd) return paths;
      if (c.frame && c.frame->intersects(*view)) paths.push_back(std::move(c.path));
    }
  }
  return paths;
}

std::optional<std::vector<AtspiTopLevel>> topLevels(const AtspiRoute& route, int timeoutMs) {
  auto paths = childPaths(route, kRoot, timeoutMs);
  if (!paths) return std::nullopt;
  AtspiCallBatch batch(route, timeoutMs);
  struct Sent {
    GVariant** role;
    GVariant** states;
    GVariant** extents;
  };
  std::vector<Sent> sent;
  for (const std::string& path : *paths)
    sent.push_back({batch.send(path, kAccessible, "GetRole", nullptr, "(u)"),
                    batch.send(path, kAccessible, "GetState", nullptr, "(au)"),
                    sendExtents(batch, path)});
  batch.wait();
  if (batch.timedOut()) return std::nullopt;
  std::vector<AtspiTopLevel> result;
  for (std::size_t i = 0; i < paths->size(); ++i) {
    if (!*sent[i].role) continue;  // gone meanwhile
    guint32 role = 0;
    g_variant_get(*sent[i].role, "(u)", &role);
    result.push_back({(*paths)[i], static_cast<AtspiRole>(role), statesOf(*sent[i].states),
                      extentsOf(*sent[i].extents)});
  }
  return result;
}

std::optional<ProcessID> busNameProcess(GDBusConnection* bus, const std::string& busName,
                                        int timeoutMs) {
  AtspiCallBatch batch(AtspiRoute{bus, "org.freedesktop.DBus"}, timeoutMs);
  GVariant** reply =
      batch.send("/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                 g_variant_new("(s)", busName.c_str()), "(u)");
  batch.wait();
  if (!*reply) return std::nullopt;
  guint32 pid = 0;
  g_variant_get(*reply, "(u)", &pid);
  return static_cast<ProcessID>(pid);
}

std::optional<std::string> applicationBusName(GDBusConnection* bus, ProcessID pid, int timeoutMs) {
  // The registry names each application by its bus name, with the root path.
  std::vector<std::string> names;
  {
    AtspiCallBatch batch(AtspiRoute{bus, "org.a11y.atspi.Registry"}, timeoutMs);
    GVariant** reply = batch.send(kRoot, kAccessible, "GetChildren", nullptr, "(a(so))");
    batch.wait();
    if (!*reply) return std::nullopt;
    GVariantIter* iter = nullptr;
    g_variant_get(*reply, "(a(so))", &iter);
    const gchar* name = nullptr;
    while (g_variant_iter_next(iter, "(&s&o)", &name, nullptr)) names.emplace_back(name);
    g_variant_iter_free(iter);
  }
  AtspiCallBatch batch(AtspiRoute{bus, "org.freedesktop.DBus"}, timeoutMs);
  std::vector<GVariant**> replies;
  for (const std::string& name : names)
    replies.push_back(batch.send("/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()),
                                 "(u)"));
  batch.wait();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!*replies[i]) continue;
    guint32 owner = 0;
    g_variant_get(*replies[i], "(u)", &owner);
    if (static_cast<ProcessID>(owner) == pid) return names[i];
  }
  return std::nullopt;
}

}  // namespace tarvolen::linux_backend
