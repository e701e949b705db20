/*
 * Pins down how raw hits become the list a user steps through: sorting into reading order, merging
 * accessibility hits with recognised text, and dropping hits whose window is covered or does not
 * match. Each step is called directly as a static function on hand-made boxes, with no controller
 * or runtime. Most expectations compare boxes alone, so the geometry in each test is chosen to
 * fall just inside or just outside a limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "search/FindController.h"
#include "tests/search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

// Reduces hits to their boxes for comparison. Two hits with the same box look alike here, so a
// test that cares about the source needs more than this.
std::vector<Rect> rects(const std::vector<Match>& hits) {
  std::vector<Rect> out;
  for (const auto& m : hits) out.push_back(m.rect);
  return out;
}

// A top 3 points lower still counts as the same row, so the left box goes first; 5 points lower is
// a new row and goes after, although it is further left.
TEST(OrderMatchesTest, ReadingOrderWithRowTolerance) {
  Match right = ocrHit(Rect(200, 100, 30, 10));
  Match leftThreeLower = ocrHit(Rect(10, 103, 30, 10));
  Match leftFiveLower = ocrHit(Rect(10, 105, 30, 10));
  EXPECT_EQ(rects(FindController::orderMatches({right, leftThreeLower})),
            rects({leftThreeLower, right}));
  EXPECT_EQ(rects(FindController::orderMatches({leftFiveLower, right})),
            rects({right, leftFiveLower}));
}

TEST(OrderMatchesTest, SameOrderWhateverOrderTheHitsCameIn) {
  // Tops 100, 103, 106, 109, each within 4 points of the next, right to left: two rows, not one.
  std::vector<Match> hits = {
      ocrHit(Rect(40, 100, 30, 10)),         ocrHit(Rect(30, 103, 30, 10)),
      ocrHit(Rect(20, 106, 30, 10)),         ocrHit(Rect(10, 109, 30, 10)),
      axHit(Rect(10, 109, 30, 10), 1),        // the same box from the other source
      ocrHit(Rect(0, std::nan(""), 30, 10)),  // a top that is not a number
  };
  // Includes the source because two hits share the box at 10,109. The NaN top is handled apart,
  // since converting NaN to int is undefined.
  auto names = [](const std::vector<Match>& list) {
    std::vector<std::string> out;
    for (const auto& m : list)
      out.push_back((m.source == Match::Source::ocr ? "ocr " : "ax ") +
                    std::to_string(static_cast<int>(m.rect.origin.x)) + "," +
                    (std::isnan(m.rect.origin.y) ? "nan" : std::to_string(int(m.rect.origin.y))));
    return out;
  };
  // A row is measured from its first top, not from neighbour to neighbour: 103 joins 100, but 106
  // is 6 away and starts the second row, which 109 joins. Comparing pairs by tolerance alone would
  // not be a consistent order, as 100 ties with 103 and 103 with 106 while 100 precedes 106. On
  // equal boxes the accessibility hit goes first, and the NaN top goes last.
  const std::vector<std::string> expected = {"ocr 30,103", "ocr 40,100", "ax 10,109",
                                             "ocr 10,109", "ocr 20,106", "ocr 0,nan"};
  // Must start sorted: next_permutation stops after the last arrangement, so this start covers all
  // 720.
  std::vector<int> order = {0, 1, 2, 3, 4, 5};
  do {
    std::vector<Match> shuffled;
    for (int i : order) shuffled.push_back(hits[i]);
    ASSERT_EQ(names(FindController::orderMatches(shuffled)), expected);
  } while (std::next_permutation(order.begin(), order.end()));
}

// A box 2 points wide or 1 point high counts as degenerate only when off screen; the onscreen 1 by
// 1 box still leads. The degenerate ones keep their input order, so tinyA at top 0 stays ahead of
// tinyB at top -500.
TEST(OrderMatchesTest, DegenerateOffscreenBoxesGoLastInTheirOrder) {
  Match tinyA = axHit(Rect(0, 0, 2, 50), 1, false, true);
  Match tinyB = axHit(Rect(0, -500, 50, 1), 2, false, true);
  Match offscreenBelow = axHit(Rect(0, 2000, 50, 20), 3, false, true);
  Match onscreen = axHit(Rect(5, 5, 1, 1), 4);
  auto ordered = FindController::orderMatches({tinyA, offscreenBelow, tinyB, onscreen});
  EXPECT_EQ(rects(ordered), rects({onscreen, offscreenBelow, tinyA, tinyB}));
}

TEST(MergeMatchesTest, RecognisedBoxDroppedWhenMostlyUnderPreciseBox) {
  Match precise = axHit(Rect(0, 0, 100, 20), 1);
  Match half = ocrHit(Rect(50, 0, 100, 20));   // 50% under the precise box
  Match third = ocrHit(Rect(70, 0, 100, 20));  // 30%
  Match apart = ocrHit(Rect(500, 500, 100, 20));
  // The overlap is taken as a share of the box: half has 50 of its 100 points of width covered and
  // goes, third has 30 and stays.
  auto merged = FindController::mergeMatches({precise}, {half, third, apart});
  EXPECT_EQ(rects(merged), rects({precise, third, apart}));
}

// The 60 point box is too tall and goes, while the plain 20 point row stays. The other two rows go
// because each holds a finer box, one precise and one recognised. The height limit does not apply
// off screen, so the 300 point box stays.
TEST(MergeMatchesTest, ImpreciseBoxesOnlyWhenSmallAndHoldingNoFinerBox) {
  Match tallArea = axHit(Rect(0, 0, 400, 60), 1, false);
  Match row = axHit(Rect(0, 100, 400, 20), 2, false);
  Match rowAroundPrecise = axHit(Rect(0, 200, 400, 20), 3, false);
  Match precise = axHit(Rect(10, 202, 40, 16), 4);
  Match rowAroundRecognised = axHit(Rect(0, 300, 400, 20), 5, false);
  Match recognised = ocrHit(Rect(100, 302, 40, 16));
  Match offscreenTall = axHit(Rect(0, 2000, 400, 300), 6, false, true);
  auto merged = FindController::mergeMatches(
      {tallArea, row, rowAroundPrecise, precise, rowAroundRecognised, offscreenTall}, {recognised});
  EXPECT_EQ(rects(merged), rects({row, precise, offscreenTall, recognised}));
}

// Both boxes coincide, yet both hits stay: a box that is off screen says nothing about what is
// visible at that place.
TEST(MergeMatchesTest, OffscreenPreciseBoxDoesNotHideRecognisedText) {
  Match offscreenPrecise = axHit(Rect(0, 0, 100, 20), 1, true, true);
  Match recognised = ocrHit(Rect(0, 0, 100, 20));
  auto merged = FindController::mergeMatches({offscreenPrecise}, {recognised});
  EXPECT_EQ(rects(merged), rects({offscreenPrecise, recognised}));
}

TEST(MergeMatchesTest, ATallBoxStaysForAnOccurrenceInItsTextThatCouldNotBeBoxedFiner) {
  // A text view whose application gives no character boxes (GTK 4); the title of a web area.
  Match inText = axHit(Rect(0, 0, 600, 400), 1, false);
  // The two occurrences differ in their first field, 0 here and 1 for the title. Both boxes are
  // 400 points high, and only this one is spared the height rule.
  inText.occurrence = Match::Occurrence{0, {8, 14}};
  Match inTitle = axHit(Rect(0, 500, 600, 400), 2, false);
  inTitle.occurrence = Match::Occurrence{1, {0, 5}};
  EXPECT_EQ(rects(FindController::mergeMatches({inText, inTitle}, {})), rects({inText}));
  // Recognition boxes the word: the tall box goes.
  Match recognised = ocrHit(Rect(40, 30, 50, 16));
  EXPECT_EQ(rects(FindController::mergeMatches({inText}, {recognised})), rects({recognised}));
}

TEST(DropHiddenHitsTest, ADecoratedWindowMatchesEitherItsFrameOrItsInside) {
  // Toolkits differ in which of the two they report as their window.
  const Rect frame(100, 50, 600, 430);
  const Rect inside(101, 80, 598, 399);
  // Windows are listed front to back. The hit lies within both of them, so it is kept only if its
  // reported frame matches the first.
  std::vector<VisibleWindow> windows = {{100, frame, inside}, {200, Rect(0, 0, 1000, 800)}};
  struct Case {
    const char* name;
    Rect reported;
    bool kept;
  } cases[] = {
      {"whole frame", frame, true},
      {"inside", inside, true},
      {"inside, 2 points off", Rect(103, 80, 598, 399), true},
      {"neither", Rect(101, 60, 598, 399), false},
  };
  // The last case fails both comparisons: its top of 60 is 10 below the frame's 50 and 20 above
  // the inside's 80.
  for (const auto& c : cases) {
    auto hit = axHit(Rect(200, 200, 50, 20), 1, true, false, 100, c.reported);
    EXPECT_EQ(FindController::dropHiddenHits({hit}, windows).size(), c.kept ? 1u : 0u) << c.name;
  }
}

TEST(DropHiddenHitsTest, WindowRules) {
  const Rect front(0, 0, 500, 400);
  const Rect back(300, 0, 600, 600);
  // The two windows overlap from x 300 to 500. A back window hit at x 350 is therefore covered,
  // while one at x 600 is in plain view.
  std::vector<VisibleWindow> windows = {{100, front}, {200, back}};
  // Frames may differ by 3 points but not by 4: a width of 503 against 500 passes, 504 fails, and
  // so does a top of 4 against 0. A hit off screen has no visible spot to test, so it is kept only
  // for the frontmost window.
  struct Case {
    const char* name;
    Match hit;
    bool kept;
  } cases[] = {
      {"in its own front window", axHit(Rect(10, 10, 50, 20), 1, true, false, 100, front), true},
      {"covered by the front window", axHit(Rect(350, 10, 50, 20), 1, true, false, 200, back),
       false},
      {"in the visible part of the back window",
       axHit(Rect(600, 10, 50, 20), 1, true, false, 200, back), true},
      {"outside every window", axHit(Rect(2000, 10, 50, 20), 1, true, false, 100, front), false},
      {"off screen in the frontmost window",
       axHit(Rect(10, 3000, 50, 20), 1, false, true, 100, front), true},
      {"off screen in a window behind", axHit(Rect(600, 3000, 50, 20), 1, false, true, 200, back),
       false},
      {"window frame 3 points wider",
       axHit(Rect(10, 10, 50, 20), 1, true, false, 100, Rect(0, 0, 503, 400)), true},
      {"window frame 4 points wider",
       axHit(Rect(10, 10, 50, 20), 1, true, false, 100, Rect(0, 0, 504, 400)), false},
      {"window frame 4 points lower",
       axHit(Rect(10, 10, 50, 20), 1, true, false, 100, Rect(0, 4, 500, 400)), false},
  };
  for (const auto& c : cases) {
    auto kept = FindController::dropHiddenHits({c.hit}, windows);
    EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name;
  }

  // The two hits share a box and each lacks one piece of window information; exactly one of them
  // remains.
  Match noPid = axHit(Rect(10, 10, 50, 20), 1);
  noPid.pid.reset();
  Match noWindowFrame = axHit(Rect(10, 10, 50, 20), 2);
  noWindowFrame.windowFrame.reset();
  EXPECT_EQ(FindController::dropHiddenHits({noPid, noWindowFrame}, windows).size(), 1u);
  // With no windows there is no frontmost one for an offscreen hit to belong to, so it is dropped.
  EXPECT_TRUE(
      FindController::dropHiddenHits({axHit(Rect(10, 3000, 5, 5), 3, false, true)}, {}).empty());
}

TEST(DropHiddenHitsTest, RaisedWindowsCoverWhatLiesBeneath) {
  const Rect editor(0, 0, 1000, 800);
  const Rect panel(0, 700, 1000, 100);  // a dock along the bottom of the editor
  // The dock comes first in the list and carries 20 in its last field, which the editor leaves at
  // its default. It hides editor hits beneath it, but is passed over when the frontmost window for
  // offscreen hits is chosen.
  std::vector<VisibleWindow> windows = {{300, panel, std::nullopt, 20}, {100, editor}};
  struct Case {
    const char* name;
    Match hit;
    bool kept;
  } cases[] = {
      {"under the dock", axHit(Rect(10, 720, 50, 20), 1, true, false, 100, editor), false},
      {"above the dock", axHit(Rect(10, 600, 50, 20), 1, true, false, 100, editor), true},
      {"in the dock itself", axHit(Rect(10, 720, 50, 20), 2, true, false, 300, panel), true},
      {"off screen in the frontmost ordinary window",
       axHit(Rect(10, 3000, 50, 20), 1, false, true, 100, editor), true},
      {"off screen in the dock", axHit(Rect(10, 3000, 50, 20), 2, false, true, 300, panel), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindController::dropHiddenHits({c.hit}, windows).size(), c.kept ? 1u : 0u) << c.name;
}

}  // namespace
}  // namespace tarvolen::testing
