#include "search/WindowRelativeNodes.h"

#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace tarvolen {

namespace {

// As the matcher compares a hit's window with the list.
constexpr double kTolerance = 3;

bool near(double a, double b) { return std::abs(a - b) <= kTolerance; }

bool sameSize(const Rect& a, const Rect& b) {
  return near(a.width(), b.width()) && near(a.height(), b.height());
}

bool agrees(const Rect& a, const Rect& b) {
  return sameSize(a, b) && near(a.minX(), b.minX()) && near(a.minY(), b.minY());
}

Rect moved(const Rect& r, double dx, double dy) {
  if (r.isNull()) return r;
  return Rect(r.minX() + dx, r.minY() + dy, r.width(), r.height());
}

// A window drawing its own decoration may draw a shadow around it, inside its X window, without
// telling its width; such a margin is taken as even on every side.
constexpr double kWidestShadow = 64;

struct Placement {
  Point origin;  // of the reported window on screen
  Rect listed;   // the window on the list it is
};

std::optional<Point> insideShadow(const Rect& window, const Rect& reported) {
  const double dx = window.width() - reported.width(), dy = window.height() - reported.height();
  if (dx < 0 || dy < 0 || dx > 2 * kWidestShadow || dy > 2 * kWidestShadow) return std::nullopt;
  return Point{window.minX() + dx / 2, window.minY() + dy / 2};
}

// Where the window reported as `reported` lies on screen, when it must be moved at all: the one
// window of the same size, else the one that holds it inside a shadow.
std::optional<Placement> placement(const Rect& reported, ProcessID pid,
                                   const std::vector<VisibleWindow>& windows) {
  std::vector<Placement> sameSized, shadowed;
  for (const auto& w : windows) {
    if (w.pid != pid) continue;
    const Rect inside = w.contentFrame.value_or(w.frame);
    if (agrees(w.frame, reported) || agrees(inside, reported)) return std::nullopt;
    if (sameSize(inside, reported))
      sameSized.push_back({inside.origin, inside});
    else if (auto origin = insideShadow(inside, reported))
      shadowed.push_back({*origin, inside});
  }
  if (sameSized.size() == 1) return sameSized.front();
  if (sameSized.empty() && shadowed.size() == 1) return shadowed.front();
  return std::nullopt;
}

}  // namespace

void placeWindowRelativeNodes(std::vector<AXNode>& nodes, ProcessID pid,
                              const std::vector<VisibleWindow>& windows) {
  using Key = std::tuple<double, double, double, double>;
  std::map<Key, std::optional<Placement>> byWindow;
  for (auto& node : nodes) {
    const Rect w = node.windowFrame;
    if (w.isNull()) continue;
    Key key{w.minX(), w.minY(), w.width(), w.height()};
    auto found = byWindow.find(key);
    if (found == byWindow.end()) found = byWindow.emplace(key, placement(w, pid, windows)).first;
    if (!found->second) continue;
    const Placement& p = *found->second;
    const double dx = p.origin.x - w.minX(), dy = p.origin.y - w.minY();
    node.frame = moved(node.frame, dx, dy);
    node.clip = moved(node.clip, dx, dy);
    node.windowFrame = p.listed;
  }
}

}  // namespace tarvolen
