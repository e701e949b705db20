#pragma once

#include <optional>
#include <vector>

#include "geometry/Geometry.h"
#include "overlay/Painter.h"
#include "search/Match.h"

namespace tarvolen {

// What one view puts on screen, as far as repainting cares: whether it dims its display, and the
// areas (view space) its boxes cover, outlines and antialiasing included.
struct HighlightPainting {
  bool isDimmed = false;
  std::vector<Rect> boxes;
  bool operator==(const HighlightPainting&) const = default;
};

// The content of one overlay window, which covers exactly one display. Rectangles of hits are in
// the global top-left space; the view paints in its own bottom-left space.
class HighlightView {
 public:
  // The yellow of every box: #FFCC00, the system yellow of a light appearance.
  static constexpr Color kSystemYellow{1.0, 0.8, 0.0, 1.0};

  explicit HighlightView(Size size) : size_(size) {}

  Rect bounds() const { return Rect(Point{}, size_); }

  // Dims the view, cuts every hit on this display out of the dimming and tints it, then outlines
  // the current hit. Draws nothing at all without hits.
  void draw(Painter& painter, double primaryHeight) const;

  HighlightPainting painting(double primaryHeight) const;

  // The parts of the view that differ between two paintings; the whole bounds when the dimming
  // comes or goes or when the boxes cover as much.
  static std::vector<Rect> changedAreas(const HighlightPainting& before,
                                        const HighlightPainting& after, const Rect& bounds);

  std::vector<Match> matches;    // on-screen hits only
  std::optional<Match> current;  // the current hit, if it is on screen
  Point windowOrigin;            // of the owning window, bottom-left screen space

 private:
  Size size_;
};

}  // namespace tarvolen
