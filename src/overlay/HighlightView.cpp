/*
 * Paints the hits of one display and works out which areas need repainting. draw() and painting()
 * walk the same hits through the same conversion to view space, the first issuing paint calls and
 * the second recording the areas they touch. changedAreas() then compares two such records. A
 * change to what draw() paints therefore has to be matched in painting(), or the repaint areas no
 * longer fit the picture.
 */
#include "overlay/HighlightView.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "overlay/OverlayGeometry.h"

namespace tarvolen {

namespace {

constexpr Color kDimming{0, 0, 0, 0.18};
constexpr Color kClear{0, 0, 0, 0};
constexpr Color kHitTint{HighlightView::kSystemYellow.red, HighlightView::kSystemYellow.green,
                         HighlightView::kSystemYellow.blue, 0.35};
constexpr Color kCurrentFill{HighlightView::kSystemYellow.red, HighlightView::kSystemYellow.green,
                             HighlightView::kSystemYellow.blue, 0.25};
constexpr double kCurrentLineWidth = 1.5;
// Antialiased edges and half the outline reach this far beyond a box's path.
constexpr double kPaintMargin = 2;

}  // namespace

void HighlightView::draw(Painter& painter, double primaryHeight) const {
  if (matches.empty()) return;
  const Rect area = bounds();
  painter.fillRect(area, kDimming);
  for (const auto& match : matches) {
    Rect r = toViewSpace(match.rect, primaryHeight, windowOrigin);
    if (!r.intersects(area)) continue;  // on another display
    RoundedRect box = hitBox(r);
    // Copying a clear colour replaces the dimming with transparency; with source-over, zero alpha
    // would leave it untouched. Where hits overlap, the later one also wipes the earlier tint, so
    // tints don't add up.
    painter.setCompositing(Compositing::copy);
    painter.fillRoundedRect(box, kClear);
    // Back to source-over, both for the tint and because the current hit's outline and fill rely
    // on it after the loop.
    painter.setCompositing(Compositing::sourceOver);
    painter.fillRoundedRect(box, kHitTint);
  }
  if (current) {
    RoundedRect box = currentBox(toViewSpace(current->rect, primaryHeight, windowOrigin));
    painter.strokeRoundedRect(box, kSystemYellow, kCurrentLineWidth);
    painter.fillRoundedRect(box, kCurrentFill);
  }
}

HighlightPainting HighlightView::painting(double primaryHeight) const {
  HighlightPainting result;
  if (matches.empty()) return result;
  result.isDimmed = true;
  const Rect area = bounds();
  auto add = [&](const Rect& box) {
    // The negative inset grows the box before clipping: a hit from x = 10 to 50 is recorded as 8
    // to 52, cut at the edges of the view.
    Rect visible = box.insetBy(-kPaintMargin, -kPaintMargin).intersection(area);
    if (!visible.isNull() && !visible.isEmpty()) result.boxes.push_back(visible);
  };
  for (const auto& match : matches) {
    Rect r = toViewSpace(match.rect, primaryHeight, windowOrigin);
    if (r.intersects(area)) add(r);
  }
  if (current) add(currentBox(toViewSpace(current->rect, primaryHeight, windowOrigin)).rect);
  return result;
}

std::vector<Rect> HighlightView::changedAreas(const HighlightPainting& before,
                                              const HighlightPainting& after, const Rect& bounds) {
  if (before == after) return {};
  if (before.isDimmed != after.isDimmed) return {bounds};
  // Boxes painted both times stay as they are; only the ones that came or went are repainted.
  auto less = [](const Rect& a, const Rect& b) {
    // Any strict order over the four fields would do, but both sorts and the set difference must
    // share it.
    return std::tuple(a.origin.x, a.origin.y, a.size.width, a.size.height) <
           std::tuple(b.origin.x, b.origin.y, b.size.width, b.size.height);
  };
  std::vector<Rect> old = before.boxes, fresh = after.boxes, areas;
  std::sort(old.begin(), old.end(), less);
  std::sort(fresh.begin(), fresh.end(), less);
  // Keeps boxes found in just one list. Duplicates count: a box painted twice before and once
  // after appears once in the result.
  std::set_symmetric_difference(old.begin(), old.end(), fresh.begin(), fresh.end(),
                                std::back_inserter(areas), less);
  // Overlaps are counted repeatedly, so the sum can exceed the real coverage. Two 60 by 100 areas
  // in a 100 by 100 view add up to 12000 against 10000, and the whole view is returned.
  double covered = 0;
  for (const auto& r : areas) covered += r.area();
  if (covered >= bounds.area()) return {bounds};
  return areas;
}

}  // namespace tarvolen
