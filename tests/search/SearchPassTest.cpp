/*
 * Checks what a search pass does to the hits, the current hit, the settings suggestions and the
 * overlay. A pass starts from setQuery once the debounce has run out, or directly from
 * performSearch, and its result is applied only when the runtime is drained. Several tests use
 * that gap to change the query, the selection or the session and then check that the late result
 * respects the change. Answers are set per query and must be in place before the pass that should
 * see them.
 */
#include <gtest/gtest.h>

#include "tests/search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

// Each test starts in an open session whose first scan has ended without recognised lines, so a
// pass seen later comes from the test's own steps or from a refresh 0.6 s on.
class SearchPassTest : public SearchTest {
 protected:
  void SetUp() override {
    fc().open();
    finishScan();
  }
};

TEST_F(SearchPassTest, OneCharacterQueryClearsAtOnceWithoutWork) {
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1)});
  settings.entriesByQuery["ab"] = {settingsEntry("ab")};
  // Puts a hit and a suggestion in place first, so that there is something to clear.
  search("ab");
  ASSERT_EQ(fc().matches().size(), 1u);

  // The second text is longer but has one character once the spaces around it are left out, and
  // must be treated the same.
  for (const char* text : {"a", "  a  "}) {
    fc().setQuery(text);
    int callsBefore = reader.matchCalls;
    // Taken after setQuery, so the one update expected below is the one that comes while the
    // debounce runs out. The second text gets its own update although everything is already empty.
    auto updatesBefore = overlay->updates.size();
    runtime.advance(FindController::searchDebounce);
    EXPECT_EQ(runtime.pendingCount("Tarvolen.search"), 0u) << text;
    EXPECT_EQ(reader.matchCalls, callsBefore) << text;
    EXPECT_TRUE(fc().matches().empty());
    EXPECT_EQ(fc().currentIndex(), std::nullopt);
    EXPECT_TRUE(fc().settingsHits().empty());
    EXPECT_EQ(panel->heights.back(), 0);
    ASSERT_EQ(overlay->updates.size(), updatesBefore + 1);
    EXPECT_TRUE(overlay->updates.back().matches.empty());
  }
}

TEST_F(SearchPassTest, BurstOfKeysGivesOnePassAfterTheLast) {
  int before = reader.matchCalls;
  std::string typed;
  for (char c : std::string("merha")) {
    typed += c;
    fc().setQuery(typed);
    // Shorter than the debounce, so each key starts the wait anew.
    runtime.advance(0.07);
  }
  EXPECT_EQ(reader.matchCalls, before);
  // The last key is now 0.0799 s old and the next step makes it 0.0801 s, on either side of the
  // 0.08 s debounce. In all about 0.36 s pass, so no refresh adds a pass.
  runtime.advance(0.0099);
  EXPECT_EQ(reader.matchCalls, before);
  runtime.advance(0.0002);
  runtime.runUntilIdle();
  EXPECT_EQ(reader.matchCalls, before + 1);
}

TEST_F(SearchPassTest, PassForAnOutdatedQueryIsDiscarded) {
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1)});
  answer("abc", {});
  fc().setQuery("ab");
  fc().performSearch();  // the pass for "ab" waits on the worker while the user types on
  fc().setQuery("abc");
  // Runs the waiting pass for "ab" while the debounce for "abc" has not run out. Its hit must not
  // show up under the newer query.
  runtime.runUntilIdle();
  EXPECT_TRUE(fc().matches().empty());
  runtime.advance(FindController::searchDebounce);
  runtime.runUntilIdle();
  EXPECT_TRUE(fc().matches().empty());
  EXPECT_EQ(fc().currentIndex(), std::nullopt);
}

TEST_F(SearchPassTest, PassOfAClosedSessionIsDiscarded) {
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1)});
  fc().setQuery("ab");
  fc().performSearch();
  fc().close();
  // Counted after close(), so an update made by the closing itself does not disturb the check.
  auto updates = overlay->updates.size();
  runtime.runUntilIdle();
  EXPECT_TRUE(fc().matches().empty());
  EXPECT_EQ(overlay->updates.size(), updates);
}

TEST_F(SearchPassTest, FirstOnScreenHitBecomesCurrent) {
  // The first hit is above the screen, so the current index starts at 1 and not at 0.
  answer("ab", {axHit(Rect(10, -500, 20, 10), 1, false, true), axHit(Rect(10, 10, 20, 10), 2)});
  search("ab");
  ASSERT_EQ(fc().matches().size(), 2u);
  EXPECT_EQ(fc().currentIndex(), 1u);
  EXPECT_EQ(overlay->updates.back().currentIndex, 1u);

  // With no hit on screen the first in the list is taken.
  answer("abc", {axHit(Rect(10, -500, 20, 10), 1, false, true)});
  search("abc");
  EXPECT_EQ(fc().currentIndex(), 0u);
}

TEST_F(SearchPassTest, CurrentHitStaysOnItsOccurrenceAcrossPasses) {
  // An editor: one element for the whole text, occurrences in text order.
  auto editor = [](std::vector<double> tops) {
    // This hit belongs to another element and takes index 0, so the editor's occurrences begin at
    // index 1.
    std::vector<Match> hits = {axHit(Rect(10, 10, 20, 10), 1)};
    for (double top : tops) hits.push_back(axHit(Rect(10, top, 20, 10), 2));
    return hits;
  };
  struct Case {
    const char* name;
    std::vector<Match> next;
    // Neither place nor order alone gives all these answers. The chosen hit is the third, at 250.
    // After scrolling up, 230 is the nearest to it, but the third, at 130, is right. With one
    // added above, the third is at 150, but the hit still at 250 is right.
    double currentTop;
  } cases[] = {
      {"unchanged", editor({50, 150, 250, 350}), 250},
      {"the text scrolled up", editor({-70, 30, 130, 230}), 130},
      {"the element moved, another appeared before it",
       [&] {
         // Each occurrence moves down by 200, so the third goes from 250 to 650. The hit inserted
         // below also pushes it from index 3 to 4, so keeping the index would pick the one at 550.
         auto hits = editor({450, 550, 650, 750});
         hits.insert(hits.begin() + 1, axHit(Rect(10, 20, 20, 10), 3));
         return hits;
       }(),
       650},
      {"an occurrence was added above", editor({50, 100, 150, 250, 350}), 250},
      {"the occurrence was deleted", editor({50, 150, 340}), 340},
  };
  for (const auto& c : cases) {
    // Each case goes back to the same four occurrences before it applies its change.
    answer("ab", editor({50, 150, 250, 350}));
    search("ab");
    fc().selectMatch(3);  // the third occurrence in the editor
    answer("ab", c.next);
    fc().performSearch();
    runtime.runUntilIdle();
    ASSERT_TRUE(fc().currentIndex()) << c.name;
    const Match& current = fc().matches()[*fc().currentIndex()];
    EXPECT_EQ(current.element, element(2)) << c.name;
    EXPECT_EQ(current.rect.minY(), c.currentTop) << c.name;
    EXPECT_EQ(overlay->updates.back().currentIndex, fc().currentIndex()) << c.name;
  }
}

// Which hit is current after a pass that brings an on-screen hit: a hit made current only because
// it came first gives way once it is off screen; one the user chose, or one still on screen, stays.
TEST_F(SearchPassTest, DefaultCurrentOffScreenGivesWayToAHitOnScreen) {
  // Lies below the editor window, which ends at 800, and is marked as off screen.
  const Match below = axHit(Rect(10, 2000, 20, 10), 1, false, true);
  const Match hidden = axHit(Rect(150, 120, 0, 0), 3, false, true);  // a page not shown
  const Match shown = axHit(Rect(10, 300, 20, 10), 2);
  const Match above = axHit(Rect(10, 50, 20, 10), 4);
  struct Case {
    const char* name;
    std::vector<Match> first;
    std::optional<std::size_t> userChoice;  // selected between the passes
    std::vector<Match> second;
    // Given as an element because an index can shift between passes: the shown hit goes from 0 to
    // 1 when another comes in above it.
    int currentElement;
  } cases[] = {
      {"only a hit to scroll to, then one on screen", {below}, std::nullopt, {below, shown}, 2},
      {"only a hidden page's label, then the shown one",
       {hidden},
       std::nullopt,
       {hidden, shown},
       2},
      {"on screen, then scrolled away",
       {shown},
       std::nullopt,
       {axHit(Rect(10, -400, 20, 10), 2, false, true), above},
       4},
      {"still on screen when another comes above it", {shown}, std::nullopt, {above, shown}, 2},
      {"chosen by the user off screen", {below}, 0, {below, shown}, 1},
      {"stepped to off screen", {shown, below}, 1, {shown, below}, 1},
  };
  for (const auto& c : cases) {
    fc().setQuery("x");  // a fresh start: nothing current
    runtime.advance(FindController::searchDebounce);
    answer("ab", c.first);
    search("ab");
    if (c.userChoice) {
      // Choosing a hit marks it as the user's, even when it is the one already current, as in the
      // case that selects index 0.
      fc().selectMatch(*c.userChoice);
      runtime.runUntilIdle();  // the scroll moves nothing, and the rescan
    }
    answer("ab", c.second);
    fc().performSearch();
    runtime.runUntilIdle();
    ASSERT_TRUE(fc().currentIndex()) << c.name;
    EXPECT_EQ(fc().matches()[*fc().currentIndex()].element, element(c.currentElement)) << c.name;
    EXPECT_EQ(overlay->updates.back().currentIndex, fc().currentIndex()) << c.name;
    // And it stays so in the pass after.
    fc().performSearch();
    runtime.runUntilIdle();
    EXPECT_EQ(fc().matches()[*fc().currentIndex()].element, element(c.currentElement)) << c.name;
  }
}

TEST_F(SearchPassTest, HitChosenWhileAPassRunsStaysCurrent) {
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 40, 20, 10), 2),
                axHit(Rect(10, 70, 20, 10), 3)});
  search("ab");
  ASSERT_EQ(fc().currentIndex(), 0u);
  fc().performSearch();  // a refresh, on the worker
  fc().step(+1);
  fc().step(+1);
  // The pass was started while hit 0 was current and ends after the two steps. It must keep the
  // selection found at its end, not the one from its start.
  runtime.runUntilIdle();
  EXPECT_EQ(fc().currentIndex(), 2u);
  EXPECT_EQ(overlay->updates.back().currentIndex, 2u);
}

TEST_F(SearchPassTest, CurrentRecognisedHitFollowsASmallMove) {
  screenReader.matchesByQuery["ab"] = {ocrHit(Rect(100, 100, 40, 12)),
                                       ocrHit(Rect(100, 300, 40, 12))};
  search("ab");
  fc().selectMatch(1);

  // A recognised hit has no element to be known by, so its place decides. A move of 5 in both
  // directions still counts as the same hit.
  screenReader.matchesByQuery["ab"] = {ocrHit(Rect(100, 100, 40, 12)),
                                       ocrHit(Rect(105, 305, 40, 12))};
  fc().performSearch();
  runtime.runUntilIdle();
  EXPECT_EQ(fc().currentIndex(), 1u);

  // Now 6 to the right of the last pass and 11 from where it was chosen: no longer the same hit,
  // so the choice falls back to the first.
  screenReader.matchesByQuery["ab"] = {ocrHit(Rect(100, 100, 40, 12)),
                                       ocrHit(Rect(111, 305, 40, 12))};
  fc().performSearch();
  runtime.runUntilIdle();
  EXPECT_EQ(fc().currentIndex(), 0u);
}

TEST_F(SearchPassTest, SameSuggestionsKeepTheKeyboardSelection) {
  settings.entriesByQuery["ekran"] = {settingsEntry("Ekran"), settingsEntry("Ekran koruyucu")};
  search("ekran");
  ASSERT_EQ(fc().settingsHits().size(), 2u);
  EXPECT_EQ(panel->heights.back(), 2);
  // Nothing is selected at first, so the first step selects index 0 and the second index 1.
  fc().moveSettingsSelection(+1);
  fc().moveSettingsSelection(+1);
  ASSERT_EQ(fc().selectedSettingsHit(), 1u);

  // Unchanged suggestions must not make the panel set its height again.
  auto heightsBefore = panel->heights.size();
  fc().performSearch();
  runtime.runUntilIdle();
  EXPECT_EQ(fc().selectedSettingsHit(), 1u);
  EXPECT_EQ(panel->heights.size(), heightsBefore);

  // The same two entries in another order count as a new list, and the selection is dropped
  // instead of pointing at a different entry.
  settings.entriesByQuery["ekran"] = {settingsEntry("Ekran koruyucu"), settingsEntry("Ekran")};
  fc().performSearch();
  runtime.runUntilIdle();
  EXPECT_EQ(fc().selectedSettingsHit(), std::nullopt);
}

TEST_F(SearchPassTest, SuggestionsAreLimitedToFour) {
  // Five entries match, one more than are kept.
  settings.entriesByQuery["ekran"] = {settingsEntry("a"), settingsEntry("b"), settingsEntry("c"),
                                      settingsEntry("d"), settingsEntry("e")};
  search("ekran");
  EXPECT_EQ(fc().settingsHits().size(), 4u);
}

}  // namespace
}  // namespace tarvolen::testing
