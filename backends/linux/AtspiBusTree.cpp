#include "backends/linux/AtspiBusTree.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "backends/linux/AtspiCallBatch.h"
#include "backends/linux/AtspiRoles.h"

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
// Children of one big container scanned for those in view: more than a screen shows, with the
// children beside the view in each row of a wide grid.
constexpr int kMaxScanned = 6000;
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
  int index = 0;
  std::string path;
  std::optional<Rect> frame;
};

// The time a scan of a big container may take: most of a scan's 0.8 s budget for the walk of an
// application, which the walk checks only between requests, or the caller's time-out when longer.
constexpr int kScanAllowanceMs = 600;

// GTK finds each child asked for by index with a walk over all its siblings (1.2-1.4 ms each among
// 30,000 here), so a scan ends at its allowance with the children found by then, in batches sized
// to what is left of it.
class ScanClock {
 public:
  explicit ScanClock(int timeoutMs)
      : deadline_(std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(std::max(timeoutMs, kScanAllowanceMs))) {}
  int leftMs() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline_ - std::chrono::steady_clock::now())
                                .count());
  }
  // How many of `n` children fit in what is left, at the pace measured so far.
  int fit(int n) const {
    if (leftMs() <= 0) return 0;
    if (perChildMs_ <= 0) return n;
    return std::clamp(static_cast<int>(leftMs() / perChildMs_), 1, n);
  }
  void note(int children, std::chrono::steady_clock::duration took) {
    if (children > 0)
      perChildMs_ = std::chrono::duration<double, std::milli>(took).count() / children;
  }

 private:
  std::chrono::steady_clock::time_point deadline_;
  double perChildMs_ = 0;
};

// Children `first`, `first + stride`, ... (`n` of them) with their extents, in two round trips;
// none when the scan's time runs out meanwhile.
std::vector<Child> probe(const AtspiRoute& route, const std::string& path, int first, int n,
                         ScanClock& clock, int stride = 1) {
  std::vector<Child> children;
  if (n <= 0 || clock.leftMs() <= 0) return children;
  const auto start = std::chrono::steady_clock::now();
  {
    AtspiCallBatch batch(route, clock.leftMs());
    std::vector<GVariant**> replies;
    for (int k = 0; k < n; ++k)
      replies.push_back(batch.send(path, kAccessible, "GetChildAtIndex",
                                   g_variant_new("(i)", first + k * stride), "((so))"));
    batch.wait();
    for (int k = 0; k < n; ++k) {
      auto child = pathOf(*replies[k], "((&so))");
      if (!child) break;
      children.push_back({first + k * stride, *child, std::nullopt});
    }
  }
  clock.note(n, std::chrono::steady_clock::now() - start);
  if (children.empty() || clock.leftMs() <= 0) return {};
  AtspiCallBatch batch(route, clock.leftMs());
  std::vector<GVariant**> replies;
  for (const Child& child : children) replies.push_back(sendExtents(batch, child.path));
  batch.wait();
  for (std::size_t i = 0; i < children.size(); ++i) children[i].frame = extentsOf(*replies[i]);
  return children;
}

// What of `path` the screen can show: its extents clipped by its ancestors' up to the nearest
// scroll pane or window.
std::optional<Rect> visiblePart(const AtspiRoute& route, std::string path, int timeoutMs,
                                std::optional<Rect>& own) {
  std::optional<Rect> visible;
  for (int depth = 0; depth < kMaxDepth && path != kRoot; ++depth) {
    AtspiCallBatch batch(route, timeoutMs);
    GVariant** role = batch.send(path, kAccessible, "GetRole", nullptr, "(u)");
    GVariant** extents = sendExtents(batch, path);
    GVariant** parent = batch.sendProperty(path, kAccessible, "Parent");
    batch.wait();
    if (!*role || !*parent) return visible;
    auto frame = extentsOf(*extents);
    if (frame) visible = visible ? visible->intersection(*frame) : *frame;
    if (depth == 0) own = frame;
    guint32 r = 0;
    g_variant_get(*role, "(u)", &r);
    if (depth > 0 && (r == ATSPI_ROLE_SCROLL_PANE || isWindowRole(static_cast<AtspiRole>(r))))
      return visible;
    GVariant* value = AtspiCallBatch::propertyValue(*parent, "(so)");
    auto next = value ? pathOf(value, "(&so)") : std::nullopt;
    if (value) g_variant_unref(value);
    if (!next) return visible;
    path = *next;
  }
  return visible;
}

// A child at the top of the view, and which way its index runs on the screen.
struct Seed {
  int index = 0;
  bool downwardsIncreasing = true;
  Rect frame;
};

// A child of `path` in the top row of `view`. GTK gives a child scrolled out of view no place at
// all, and finds a child by index with a walk over its siblings (so asking the container which
// child is at a point costs it a walk over every pair), so children are sampled where the view's
// top puts them if they are laid out evenly, first to last or last first, and then ever farther
// from there. The top first: when time runs out, what is found is read from the top down, as a
// user reads it.
std::optional<Seed> childInView(const AtspiRoute& route, const std::string& path, const Rect& frame,
                                const Rect& view, int count, ScanClock& clock) {
  const bool vertical = frame.height() > view.height();
  const double length = vertical ? frame.height() : frame.width();
  if (length <= 0) return std::nullopt;
  const double top = std::clamp(
      ((vertical ? view.minY() - frame.minY() : view.minX() - frame.minX())) / length, 0.0, 1.0);
  const int guesses[] = {static_cast<int>(top * (count - 1)),
                         static_cast<int>((1 - top) * (count - 1))};
  constexpr int kStride = 4;
  // Children sampled from `from` up to `to`: the topmost in view, and how many indexes the
  // layout moves per pixel down (0 when the samples share a row).
  struct Sample {
    std::optional<Child> best;
    double perPixel = 0;
  };
  auto sample = [&](int from, int to) {
    Sample result;
    from = std::clamp(from, 0, count);
    to = std::clamp(to, 0, count);
    if (from >= to) return result;
    auto sampled =
        probe(route, path, from, clock.fit((to - from + kStride - 1) / kStride), clock, kStride);
    const Child* low = nullptr;
    const Child* high = nullptr;
    for (const Child& c : sampled) {
      if (!c.frame) continue;
      (low ? high : low) = &c;
      if (c.frame->intersects(view) &&
          (!result.best || c.frame->minY() < result.best->frame->minY()))
        result.best = c;
    }
    if (low && high && low->frame->minY() != high->frame->minY())
      result.perPixel = (high->index - low->index) / (high->frame->minY() - low->frame->minY());
    return result;
  };
  for (int distance = 0; distance < kMaxScanned / 2; distance += kProbeBatch) {
    for (int guess : guesses) {
      for (int side : {1, -1}) {
        if (distance == 0 && side < 0) continue;
        if (clock.leftMs() <= 0) return std::nullopt;
        int first = guess + side * distance - kProbeBatch / 2 - (side < 0 ? kProbeBatch : 0);
        Sample found = sample(first, first + kProbeBatch);
        if (!found.best) continue;
        // Where the samples share a row, the index runs as the guess that found them assumed.
        const double perPixel =
            found.perPixel != 0 ? found.perPixel : (guess == guesses[0] ? 1e-9 : -1e-9);
        Seed seed{found.best->index, perPixel > 0, *found.best->frame};
        // A child below the top row: the top row is where the layout's pace puts it.
        for (int step = 0; step < 3 && found.perPixel != 0 &&
                           seed.frame.minY() > view.minY() + seed.frame.height();
             ++step) {
          int target = seed.index + static_cast<int>((view.minY() - seed.frame.minY()) * perPixel);
          Sample higher = sample(target - kProbeBatch / 2, target + kProbeBatch / 2);
          if (!higher.best || higher.best->frame->minY() >= seed.frame.minY()) break;
          seed.index = higher.best->index;
          seed.frame = *higher.best->frame;
        }
        return seed;
      }
    }
  }
  return std::nullopt;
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
  ScanClock clock(timeoutMs);
  std::optional<Rect> frame;
  auto view = visiblePart(route, path, timeoutMs, frame);
  auto seed = view && frame && !view->isEmpty()
                  ? childInView(route, path, *frame, *view, count, clock)
                  : std::nullopt;
  std::vector<std::string> paths;
  if (!seed) {
    for (Child& c : probe(route, path, 0, clock.fit(std::min(count, kProbeBatch)), clock))
      paths.push_back(std::move(c.path));
    return paths;
  }
  // Down the screen from the child found, then up from it for the rest of the top row (up first
  // when it lies below the top row), each way until a whole batch of children lies outside the
  // view (in a grid wider than its view, each row has children beside it) or the time is up.
  std::vector<std::string> above;
  int scanned = 0;
  const int down = seed->downwardsIncreasing ? 1 : -1;
  const bool inTopRow = seed->frame.minY() <= view->minY() + seed->frame.height();
  for (int direction : inTopRow ? std::array{down, -down} : std::array{-down, down}) {
    int at = direction == down ? seed->index : seed->index - down;
    std::vector<std::string>& into = direction == down ? paths : above;
    while (at >= 0 && at < count && scanned < kMaxScanned && clock.leftMs() > 0) {
      const int n = clock.fit(std::min(kProbeBatch, direction < 0 ? at + 1 : count - at));
      const int first = direction < 0 ? at - n + 1 : at;
      auto children = probe(route, path, first, n, clock);
      scanned += n;
      // Going towards index 0, a short answer lacks the children nearest the seed.
      if (children.empty() || (direction < 0 && static_cast<int>(children.size()) < n)) break;
      if (direction < 0) std::reverse(children.begin(), children.end());
      bool anyInView = false;
      for (Child& c : children) {
        if (!c.frame || !c.frame->intersects(*view)) continue;
        anyInView = true;
        into.push_back(std::move(c.path));
      }
      if (!anyInView) break;
      at += direction * static_cast<int>(children.size());
    }
  }
  // Top first: what lies above the child found, nearest last.
  std::reverse(above.begin(), above.end());
  above.insert(above.end(), std::make_move_iterator(paths.begin()),
               std::make_move_iterator(paths.end()));
  return above;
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

std::optional<ProcessID> busNameProcess(const std::shared_ptr<AtspiBusLinks>& bus,
                                        const std::string& busName, int timeoutMs) {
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

std::optional<std::string> applicationBusName(const std::shared_ptr<AtspiBusLinks>& bus,
                                              ProcessID pid, int timeoutMs) {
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
