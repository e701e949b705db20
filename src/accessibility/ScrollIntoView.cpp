#include "accessibility/ScrollIntoView.h"

#include <algorithm>
#include <limits>

#include "accessibility/AXElementAttributes.h"

namespace tarvolen {
namespace {

constexpr int kMaxAncestorLevels = 12;
constexpr int kScrollLevels = 3;
// GTK 3 places a row it scrolls to on its next frame, about 0.2 s after the request (later under
// load), and then slides it into place for a few more frames.
constexpr int kVisibilityTests = 12;
constexpr double kVisibilityWait = 0.05;
constexpr int kScrollBarAttempts = 2;
constexpr double kScrollBarWait = 0.08;

bool liesInside(const Rect& e, const Rect& a) {
  return e.width() > 2 && e.height() > 2 && e.minY() >= a.minY() - 1 && e.maxY() <= a.maxY() + 1;
}

// Waits until the target shows in the area and stays where the previous test saw it, so that the
// rescan after it boxes the target at its final place. True when it shows at the last test.
bool comesToRestInView(Accessibility& ax, Clock& clock, const AXElement& target,
                       const AXElement& area) {
  std::optional<Rect> shown;
  for (int test = 0; test < kVisibilityTests; ++test) {
    clock.sleep(kVisibilityWait);
    auto e = copyFrame(ax, target);
    auto a = copyFrame(ax, area);
    const bool inside = e && a && liesInside(*e, *a);
    if (inside && shown && *shown == *e) return true;
    shown = inside ? e : std::nullopt;
  }
  return shown.has_value();
}

}  // namespace

std::optional<AXElement> enclosingScrollArea(Accessibility& ax, const AXElement& element) {
  auto current = copyElement(ax, element, kAXParentAttribute);
  for (int level = 0; level < kMaxAncestorLevels && current; ++level) {
    if (copyString(ax, *current, kAXRoleAttribute) == kAXScrollAreaRole) return current;
    current = copyElement(ax, *current, kAXParentAttribute);
  }
  return std::nullopt;
}

bool isVisibleInScrollArea(Accessibility& ax, const AXElement& element, const AXElement& area) {
  auto e = copyFrame(ax, element);
  if (!e) return false;
  auto a = copyFrame(ax, area);
  if (!a) return false;
  return liesInside(*e, *a);
}

std::optional<double> contentHeight(Accessibility& ax, const AXElement& area) {
  auto content = ax.copyAttribute(area, kAXContentSizeAttribute);
  if (auto* s = content.size()) return s->height;
  double top = std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();
  bool any = false;
  for (auto& child : copyElements(ax, area, kAXChildrenAttribute)) {
    auto frame = copyFrame(ax, child);
    if (!frame) continue;
    any = true;
    top = std::min(top, frame->minY());
    bottom = std::max(bottom, frame->maxY());
  }
  if (!any) return std::nullopt;
  return bottom - top;
}

void scrollIntoView(Accessibility& ax, Clock& clock, const AXElement& target) {
  auto area = enclosingScrollArea(ax, target);
  if (!area) {
    ax.performAction(target, kAXScrollToVisibleAction);
    return;
  }
  if (isVisibleInScrollArea(ax, target, *area)) return;

  // Let the application scroll first, climbing when the element itself refuses or does not move.
  std::optional<AXElement> current = target;
  for (int level = 0; level < kScrollLevels && current; ++level) {
    if (ax.performAction(*current, kAXScrollToVisibleAction) == AXError::success &&
        comesToRestInView(ax, clock, target, *area))
      return;
    current = copyElement(ax, *current, kAXParentAttribute);
  }

  auto bar = copyElement(ax, *area, kAXVerticalScrollBarAttribute);
  if (!bar) return;
  for (int attempt = 0; attempt < kScrollBarAttempts; ++attempt) {
    auto e = copyFrame(ax, target);
    auto a = copyFrame(ax, *area);
    auto h = contentHeight(ax, *area);
    if (!e || !a || !h) return;
    if (*h <= a->height()) return;
    auto barValue = ax.copyAttribute(*bar, kAXValueAttribute);
    double v = barValue.number() ? *barValue.number() : 0;
    double range = *h - a->height();
    double offset = v * range;
    // Puts the element's top a third of the way down the visible area.
    double t = offset + (e->minY() - a->minY()) - a->height() / 3;
    double newValue = std::clamp(t / range, 0.0, 1.0);
    ax.setAttribute(*bar, kAXValueAttribute, newValue);
    clock.sleep(kScrollBarWait);
    if (isVisibleInScrollArea(ax, target, *area)) return;
  }
}

}  // namespace tarvolen
