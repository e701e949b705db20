/*
 * Checks the highlight geometry and the painting calls that HighlightView makes. Hits arrive with
 * y counted downwards from the top of the primary display, while views draw with y counted
 * upwards, so the expected numbers are flipped through the primary height and shifted by the
 * window origin. A recording painter turns each call into one line of text, which makes both the
 * order and the values comparable. The last tests cover painting() and changedAreas(), which
 * describe what is drawn and what must be repainted.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "overlay/HighlightView.h"
#include "overlay/OverlayGeometry.h"

namespace tarvolen {
namespace {

// Default stream formatting drops trailing zeros, so 10.0 appears as 10 in the expected lines.
std::string describe(const Rect& r) {
  std::ostringstream out;
  out << r.origin.x << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
  return out.str();
}

std::string describe(const Color& c) {
  // Must come first: a fully transparent colour would otherwise be written as black@0.
  if (c == Color{0, 0, 0, 0}) return "clear";
  std::ostringstream out;
  if (c.red == 0 && c.green == 0 && c.blue == 0)
    out << "black";
  else if (c.red == 1 && c.green == 0.8 && c.blue == 0)
    out << "yellow";
  else
    out << c.red << "/" << c.green << "/" << c.blue;
  out << "@" << c.alpha;
  return out.str();
}

// Writes every painting call as one line.
class RecordingPainter final : public Painter {
 public:
  void setCompositing(Compositing op) override {
    // Any mode other than copy is logged as "over".
    log.push_back(op == Compositing::copy ? "copy" : "over");
  }
  void fillRect(const Rect& r, const Color& c) override {
    log.push_back("fill " + describe(r) + " " + describe(c));
  }
  void fillRoundedRect(const RoundedRect& b, const Color& c) override {
    std::ostringstream out;
    out << "fillRound " << describe(b.rect) << " r" << b.radius << " " << describe(c);
    log.push_back(out.str());
  }
  void strokeRoundedRect(const RoundedRect& b, const Color& c, double width) override {
    std::ostringstream out;
    out << "stroke " << describe(b.rect) << " r" << b.radius << " " << describe(c) << " w" << width;
    log.push_back(out.str());
  }
  std::vector<std::string> log;
};

Match hit(double x, double y, double w, double h) {
  Match m;
  m.rect = Rect(x, y, w, h);
  return m;
}

TEST(OverlayGeometryTest, BoxRadii) {
  struct Case {
    double height;
    double hitRadius;
    double currentHeight;
    double currentRadius;
  };
  // In these cases the radius is half the box height, up to 6 for a hit and 9 for the current box.
  // The current box is the hit grown by 2 on each side: height 10 gives 14 with radius 7, while
  // height 30 gives 34, whose half of 17 is cut to 9.
  const Case cases[] = {{10, 5, 14, 7}, {30, 6, 34, 9}, {4, 2, 8, 4}, {0, 0, 4, 2}};
  for (const auto& c : cases) {
    const Rect r(100, 200, 50, c.height);
    EXPECT_EQ(hitBox(r), (RoundedRect{r, c.hitRadius})) << c.height;
    EXPECT_EQ(currentBox(r), (RoundedRect{Rect(98, 198, 54, c.currentHeight), c.currentRadius}))
        << c.height;
  }
}

TEST(OverlayGeometryTest, ConvertsThroughThePrimaryHeightAndTheWindowOrigin) {
  // A second display to the right of a 900-point primary, its bottom 180 points lower.
  const std::vector<ScreenDescription> displays{{1, Rect(0, 0, 1440, 900), {}, 1},
                                                {2, Rect(1440, -180, 1920, 1080), {}, 1}};
  const double h = primaryDisplayHeight(displays);
  EXPECT_EQ(h, 900);
  // Without displays the height is 0 and not an error.
  EXPECT_EQ(primaryDisplayHeight({}), 0);
  // The y flips to the lower edge: 900 - 20 - 40 = 840.
  EXPECT_EQ(toViewSpace(Rect(10, 20, 30, 40), h, {0, 0}), Rect(10, 840, 30, 40));
  // The window origin is subtracted after the flip: x is 1500 - 1440 = 60, y is 900 - 100 - 20 +
  // 180 = 960.
  EXPECT_EQ(toViewSpace(Rect(1500, 100, 30, 20), h, {1440, -180}), Rect(60, 960, 30, 20));
}

TEST(HighlightViewTest, DimsCutsOutTintsAndOutlinesTheCurrentHit) {
  HighlightView view({200, 100});
  view.matches = {hit(10, 10, 40, 10), hit(60, 50, 40, 30)};
  view.current = view.matches[0];
  RecordingPainter painter;
  view.draw(painter, 100);
  // The dimming is laid over the whole view first. Each hit is then cut out with a clear fill in
  // copy mode, since blending a clear colour over the dimming would change nothing, and tinted in
  // over mode. The current hit's outline comes after all hits, so that no later cut-out can erase
  // part of it.
  EXPECT_EQ(painter.log, (std::vector<std::string>{
                             "fill 0,0 200x100 black@0.18",
                             "copy",
                             "fillRound 10,80 40x10 r5 clear",
                             "over",
                             "fillRound 10,80 40x10 r5 yellow@0.35",
                             "copy",
                             "fillRound 60,20 40x30 r6 clear",
                             "over",
                             "fillRound 60,20 40x30 r6 yellow@0.35",
                             "stroke 8,78 44x14 r7 yellow@1 w1.5",
                             "fillRound 8,78 44x14 r7 yellow@0.25",
                         }));
}

TEST(HighlightViewTest, DrawsNothingWithoutHits) {
  HighlightView view({200, 100});
  RecordingPainter painter;
  view.draw(painter, 100);
  // Not even the dimming is painted.
  EXPECT_TRUE(painter.log.empty());
  EXPECT_EQ(view.painting(100), HighlightPainting{});
}

TEST(HighlightViewTest, SkipsHitsOfOtherDisplays) {
  // The window of a second display to the right of a 100-point-high primary.
  HighlightView second({200, 100});
  second.windowOrigin = {200, 0};
  // The first hit lands at x 10 - 200 = -190, outside this window, and is skipped; the second
  // lands at 260 - 200 = 60.
  second.matches = {hit(10, 10, 40, 10), hit(260, 10, 40, 10)};
  RecordingPainter painter;
  second.draw(painter, 100);
  EXPECT_EQ(painter.log, (std::vector<std::string>{
                             "fill 0,0 200x100 black@0.18",
                             "copy",
                             "fillRound 60,80 40x10 r5 clear",
                             "over",
                             "fillRound 60,80 40x10 r5 yellow@0.35",
                         }));
}

TEST(HighlightViewTest, RepaintsOnlyWhatChanged) {
  const Rect bounds(0, 0, 200, 100);
  // Each painting is a dimming flag and the boxes drawn on top.
  const HighlightPainting none, a{true, {Rect(10, 10, 20, 10)}}, b{true, {Rect(50, 50, 20, 10)}},
      both{true, {Rect(10, 10, 20, 10), Rect(50, 50, 20, 10)}}, huge{true, {Rect(0, 0, 200, 90)}},
      huge2{true, {Rect(0, 10, 200, 90)}};
  struct Case {
    const char* name;
    HighlightPainting before, after;
    std::vector<Rect> expected;
  };
  // A change of dimming touches every pixel, so it repaints the whole view. Otherwise only boxes
  // found in one painting and not in the other count, whatever their order; a moved box yields its
  // old and its new area. The two huge boxes cover 18000 each, together more than the view's
  // 20000, and are replaced by the view's bounds.
  const Case cases[] = {
      {"unchanged", a, a, {}},
      {"nothing before and after", none, none, {}},
      {"dimming comes", none, a, {bounds}},
      {"dimming goes", a, none, {bounds}},
      {"a box moves", a, b, {Rect(10, 10, 20, 10), Rect(50, 50, 20, 10)}},
      {"a box goes", both, b, {Rect(10, 10, 20, 10)}},
      {"boxes in another order", both, {true, {Rect(50, 50, 20, 10), Rect(10, 10, 20, 10)}}, {}},
      {"boxes as large as the view", huge, huge2, {bounds}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HighlightView::changedAreas(c.before, c.after, bounds), c.expected) << c.name;
}

TEST(HighlightViewTest, PaintingCoversOutlinesAndStaysInTheView) {
  HighlightView view({200, 100});
  // The second hit ends at x -60, left of the view, and must give no box.
  view.matches = {hit(10, 10, 40, 10), hit(-100, 10, 40, 10)};
  // Not one of the matches, yet it still gets its own box.
  view.current = hit(190, 45, 40, 10);  // partly beyond the right edge
  // The first hit flips to 10,80 40x10 and grows to 8,78 44x14. The current one flips to 190,45
  // and grows by 4 in all to 186,41 48x18; the view ends at 200, which leaves a width of 14.
  const auto painting = view.painting(100);
  EXPECT_TRUE(painting.isDimmed);
  // The hit grown by 2 for antialiasing; the current box by 2 more, clipped to the view.
  EXPECT_EQ(painting.boxes, (std::vector<Rect>{Rect(8, 78, 44, 14), Rect(186, 41, 14, 18)}));
}

}  // namespace
}  // namespace tarvolen
