/*
 * Checks when HighlightOverlay makes, repaints, shows and drops its windows, using fake screens
 * and windows that log each call. An update reduces the matches to a draw state, a list of
 * rectangles, and does nothing if that state, the displays and the visibility are unchanged. The
 * tests change one of these at a time and compare the log taken since the last step. They also
 * check what each window's view was given to draw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/fake/FakeScreens.h"
#include "overlay/HighlightOverlay.h"
#include "tests/overlay/FakeOverlayWindows.h"

namespace tarvolen {
namespace {

using Log = std::vector<std::string>;

Match hit(double x, double y, double w = 40, double h = 16, bool offscreen = false) {
  Match m;
  m.rect = Rect(x, y, w, h);
  m.isOffscreen = offscreen;
  return m;
}

// Off-screen is decided by the flag, not by the position; the large y values merely keep these
// hits apart.
Match offscreenHit(double x, double y) { return hit(x, y, 40, 16, true); }

class HighlightOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override { screens.list = {{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900), 1}}; }

  // The log since the last call.
  Log take() {
    Log log = std::move(windows.log);
    // A moved-from vector has no guaranteed contents, so it is cleared before the next step logs
    // into it.
    windows.log.clear();
    return log;
  }
  // Only for windows that have a view; at() throws if there is no window with that index.
  HighlightView& view(std::size_t i) { return *windows.live.at(i)->highlightView(); }

  fake::FakeScreens screens;
  fake::FakeOverlayWindows windows;
  // Declared last and so destroyed first: windows it still owns reach into the factory's live list
  // from their destructors.
  HighlightOverlay overlay{screens, windows};
};

TEST_F(HighlightOverlayTest, FirstUpdateMakesOneWindowPerDisplayAndShowsIt) {
  EXPECT_FALSE(overlay.isVisible());
  EXPECT_EQ(overlay.windowCount(), 0u);

  const std::vector<Match> hits{hit(10, 10), hit(100, 10)};
  overlay.update(hits, 1);

  EXPECT_TRUE(overlay.isVisible());
  ASSERT_EQ(windows.live.size(), 1u);
  // Marked for repaint before coming to the front.
  EXPECT_EQ(take(), (Log{"display 0", "front 0"}));
  // The current hit's rectangle comes first, then all on-screen hits in order, the current one
  // among them again. With hit 1 current, that gives hit 1, hit 0, hit 1.
  EXPECT_EQ(overlay.drawnState(), (std::vector<Rect>{hits[1].rect, hits[0].rect, hits[1].rect}));
  EXPECT_EQ(view(0).matches, hits);
  EXPECT_EQ(view(0).current, hits[1]);
}

TEST_F(HighlightOverlayTest, DrawStateCases) {
  const Match a = hit(10, 10), b = hit(100, 10), offA = offscreenHit(10, 2000),
              offB = offscreenHit(10, 3000);
  const Rect null = Rect::null();
  struct Case {
    const char* name;
    std::vector<Match> matches;
    std::optional<std::size_t> currentIndex;
    std::vector<Rect> expected;
  };
  // The first slot is always there and holds the null rectangle when nothing is current, also for
  // index 2 with only two hits. An off-screen current hit keeps that slot but is missing from the
  // rest: a, offA, offB with index 2 gives offB, a.
  const Case cases[] = {
      {"no current", {a, b}, std::nullopt, {null, a.rect, b.rect}},
      {"index past the end", {a, b}, 2, {null, a.rect, b.rect}},
      {"off-screen hits are left out", {a, offA}, 0, {a.rect, a.rect}},
      {"an off-screen current still counts", {a, offA, offB}, 2, {offB.rect, a.rect}},
      {"all off-screen", {offA, offB}, std::nullopt, {null}},
      {"empty", {}, std::nullopt, {null}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HighlightOverlay::drawState(c.matches, c.currentIndex), c.expected) << c.name;
}

TEST_F(HighlightOverlayTest, IdenticalUpdateWhileVisibleDoesNothing) {
  const std::vector<Match> hits{hit(10, 10), offscreenHit(10, 2000)};
  overlay.update(hits, 0);
  // Throws away the calls of the first showing, so that the next log holds only what the repeated
  // update did.
  take();
  overlay.update(hits, 0);
  EXPECT_EQ(take(), Log{});
  // Only what is drawn counts: another off-screen hit that is not current changes nothing.
  overlay.update({hit(10, 10), offscreenHit(10, 2500)}, 0);
  EXPECT_EQ(take(), Log{});
}

TEST_F(HighlightOverlayTest, UpdateAfterHideShowsAndRepaintsTheSameHits) {
  const std::vector<Match> hits{hit(10, 10)};
  overlay.update(hits, 0);
  overlay.hide();
  EXPECT_FALSE(overlay.isVisible());
  EXPECT_FALSE(windows.live[0]->isFront);
  // Two entries: the current rectangle and the one hit.
  EXPECT_EQ(overlay.drawnState().size(), 2u) << "hide keeps the draw state";
  take();

  // The draw state equals the stored one, so comparing states alone would leave the overlay
  // hidden; the update must also see that it is not visible.
  overlay.update(hits, 0);
  EXPECT_TRUE(overlay.isVisible());
  EXPECT_EQ(windows.made, 1) << "windows are kept across hide";
  EXPECT_EQ(take(), (Log{"display 0", "front 0"}));
}

TEST_F(HighlightOverlayTest, EmptyListAfterHitsClearsTheViews) {
  overlay.update({hit(10, 10)}, 0);
  take();
  // No hits is not the same as hide(): the draw state shrinks to one null rectangle, and the
  // window is repainted empty and stays in front.
  overlay.update({}, std::nullopt);
  EXPECT_EQ(overlay.drawnState(), std::vector<Rect>{Rect::null()});
  EXPECT_EQ(take(), (Log{"display 0", "front 0"}));
  EXPECT_TRUE(view(0).matches.empty());
  EXPECT_FALSE(view(0).current);
}

TEST_F(HighlightOverlayTest, AllOffscreenShowsWindowsWithNothingToDraw) {
  overlay.update({offscreenHit(10, 2000), offscreenHit(10, 3000)}, 1);
  EXPECT_TRUE(windows.live[0]->isFront);
  EXPECT_TRUE(view(0).matches.empty());
  EXPECT_FALSE(view(0).current) << "an off-screen current hit gets no box";

  // Stepping between two off-screen hits is still a change.
  take();
  // The views have nothing to draw either time, but the first entry of the draw state moves from y
  // 3000 to y 2000, and that is enough to repaint.
  overlay.update({offscreenHit(10, 2000), offscreenHit(10, 3000)}, 0);
  EXPECT_EQ(take(), (Log{"display 0", "front 0"}));
}

TEST_F(HighlightOverlayTest, TwoDisplaysGetTheirOwnOrigins) {
  const Rect right(1440, -180, 1920, 1080);
  screens.list.push_back({2, right, right, 1});
  // The hit lies on the second display only, yet both displays get a window.
  overlay.update({hit(1500, 10)}, std::nullopt);
  ASSERT_EQ(windows.live.size(), 2u);
  EXPECT_EQ(windows.live[1]->frame(), right);
  EXPECT_EQ(view(0).windowOrigin, (Point{0, 0}));
  // The negative y must arrive in the view unchanged, as the view subtracts it when converting
  // hits.
  EXPECT_EQ(view(1).windowOrigin, (Point{1440, -180}));
  EXPECT_EQ(view(1).bounds().size, right.size);
}

TEST_F(HighlightOverlayTest, ChangeInTheNumberOfDisplaysRebuildsAllWindows) {
  const std::vector<Match> hits{hit(10, 10)};
  overlay.update(hits, 0);
  const Rect right(1440, 0, 1920, 1080);
  screens.list.push_back({2, right, right, 1});
  take();

  overlay.update(hits, 0);  // same draw state
  // The old window is taken out before any new one is shown. Window 0 is not kept for the display
  // that stayed; both displays get new windows, 1 and 2.
  EXPECT_EQ(take(), (Log{"out 0", "display 1", "front 1", "display 2", "front 2"}));
  ASSERT_EQ(windows.live.size(), 2u) << "the old window is released";

  screens.list.pop_back();
  overlay.update(hits, 0);
  EXPECT_EQ(take(), (Log{"out 1", "out 2", "display 3", "front 3"}));
}

TEST_F(HighlightOverlayTest, ResizedDisplayGetsANewWindowAtItsFrame) {
  const std::vector<Match> hits{hit(10, 10)};
  overlay.update(hits, 0);
  // The number of displays stays at one, so a check of the count alone would miss this change.
  screens.list[0].frame = Rect(0, 0, 800, 600);
  take();

  overlay.update(hits, 0);  // same draw state, same number of displays
  EXPECT_EQ(take(), (Log{"out 0", "display 1", "front 1"}));
  ASSERT_EQ(windows.live.size(), 1u);
  EXPECT_EQ(windows.live[0]->frame(), Rect(0, 0, 800, 600));
  EXPECT_EQ(view(0).bounds().size, (Size{800, 600}));

  // The rebuilt window matches the new frame, so the same update is quiet again and does not
  // rebuild each time.
  overlay.update(hits, 0);
  EXPECT_EQ(take(), Log{});
}

TEST_F(HighlightOverlayTest, NoDisplaysNoWindows) {
  screens.list.clear();
  overlay.update({hit(10, 10)}, 0);
  // Visible means that the overlay was asked to show, not that a window exists.
  EXPECT_TRUE(overlay.isVisible());
  EXPECT_EQ(overlay.windowCount(), 0u);
  EXPECT_EQ(take(), Log{});
}

TEST_F(HighlightOverlayTest, WindowsShowingSomethingElseAreLeftAlone) {
  windows.makeWithoutView = true;
  overlay.update({hit(10, 10)}, 0);
  EXPECT_EQ(overlay.windowCount(), 1u);
  // A window without a highlight view still counts, but is neither repainted nor brought to the
  // front.
  EXPECT_EQ(take(), Log{});
}

}  // namespace
}  // namespace tarvolen
