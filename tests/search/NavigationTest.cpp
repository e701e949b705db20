/*
 * Exercises moving through the hits and pressing the current one, with fakes standing in for the
 * accessibility tree, mouse, sound and overlay. A step changes the current hit at once; bringing
 * an offscreen hit into view is queued for the worker, and a rescan then finds the hit at its new
 * place. Tests therefore check the immediate state first, and run the runtime before they check
 * the scroll or selection and its result.
 */
#include <gtest/gtest.h>

#include "tests/search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

class NavigationTest : public SearchTest {
 protected:
  // Every test starts with the controller open and its first scan finished, so later walk counts
  // are not mixed with the opening scan.
  void SetUp() override {
    fc().open();
    finishScan();
  }
  // The answer must be in place before the search that reads it.
  void show(std::vector<Match> hits) {
    answer("ab", std::move(hits));
    search("ab");
  }
};

TEST_F(NavigationTest, StepWrapsAround) {
  show({axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 40, 20, 10), 2),
        axHit(Rect(10, 70, 20, 10), 3)});
  struct Case {
    std::size_t from;
    int direction;
    std::size_t to;
  } cases[] = {{2, +1, 0}, {0, -1, 2}, {0, +1, 1}, {1, -1, 0}};
  // Each case selects its own start, so none depends on the one before. With three hits, +1 from
  // index 2 gives 0 and -1 from index 0 gives 2.
  for (const auto& c : cases) {
    fc().selectMatch(c.from);
    fc().step(c.direction);
    EXPECT_EQ(fc().currentIndex(), c.to);
    EXPECT_EQ(overlay->updates.back().currentIndex, c.to);
  }
  EXPECT_EQ(sound.beeps, 0);
}

TEST_F(NavigationTest, StepWithoutHitsBeeps) {
  fc().step(+1);
  EXPECT_EQ(sound.beeps, 1);
  EXPECT_EQ(fc().currentIndex(), std::nullopt);
}

TEST_F(NavigationTest, OffscreenHitIsScrolledIntoViewAndStaysCurrentAtItsNewPlace) {
  show({axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 2000, 20, 10), 2, false, true)});
  fc().step(+1);
  ASSERT_EQ(fc().currentIndex(), 1u);
  // The element is remembered because the index will not survive the rescan.
  EXPECT_EQ(fc().keepElement(), element(2));
  EXPECT_TRUE(reader.scrolled.empty());  // the scroll runs on the worker

  // The scroll changes what the next walk finds. Element 2 moves from index 1 to index 2, and
  // index 1 now holds element 1, so keeping the old index would select the wrong hit.
  reader.onScroll = [this](const AXElement&) {
    answer("ab", {axHit(Rect(10, 10, 20, 10), 5), axHit(Rect(10, 300, 20, 10), 1),
                  axHit(Rect(10, 400, 20, 10), 2)});
  };
  auto walks = reader.walks.size();
  runtime.runUntilIdle();
  ASSERT_EQ(reader.scrolled.size(), 1u);
  EXPECT_EQ(reader.scrolled[0], element(2));
  EXPECT_TRUE(accessibility.writes.empty());  // no characters to select
  EXPECT_EQ(reader.walks.size(), walks + 1);  // the rescan
  EXPECT_EQ(fc().currentIndex(), 2u);
  // Once the rescan has found the element there is nothing left to keep.
  EXPECT_EQ(fc().keepElement(), std::nullopt);
  EXPECT_EQ(overlay->updates.back().currentIndex, 2u);
  EXPECT_EQ(overlay->updates.back().matches[2].rect, Rect(10, 400, 20, 10));
}

TEST_F(NavigationTest, HitScrolledAwayInsideAVisibleTextViewIsRevealedBySelectingIt) {
  // One text view (element 2) with a line on screen and two scrolled away below.
  auto view = [](double shift) {
    std::vector<Match> hits;
    for (double top : {50.0, 2000.0, 3000.0}) {
      // All three hits share element 2, so the element cannot tell them apart. The text range
      // starts at the unshifted top and stays the same however far the view scrolls, which
      // identifies the hit. With a shift of 1700 the tops become -1650, 300 and 1300.
      Match m = axHit(Rect(10, top - shift, 20, 10), 2, true, top - shift > 800);
      m.textRange = AXRange{static_cast<std::int64_t>(top), 2};
      hits.push_back(m);
    }
    return hits;
  };
  struct Case {
    const char* name;
    AXError selecting;
    double shift;  // how far the view scrolls
    double currentTop;
    bool isOffscreen;
    // One when selecting is refused, as the element itself is then scrolled instead.
    std::size_t scrolledElements;
  } cases[] = {
      {"the view scrolls to the selection", AXError::success, 1700, 300, false, 0},
      {"selecting is refused and the view cannot scroll", AXError::attributeUnsupported, 0, 2000,
       true, 1},
  };
  for (const auto& c : cases) {
    show(view(0));
    reader.scrolled.clear();
    accessibility.writes.clear();
    accessibility.writeResult = c.selecting;
    // Only a successful write moves the view. After a refusal the answer stays unshifted, so the
    // hit remains current at 2000, still off screen.
    accessibility.onWrite = [&] {
      if (c.selecting == AXError::success) answer("ab", view(c.shift));
    };
    // Counted after show, so that only walks caused by the step are compared.
    auto walks = reader.walks.size();
    fc().selectMatch(0);
    fc().step(+1);
    ASSERT_EQ(fc().currentIndex(), 1u) << c.name;
    runtime.runUntilIdle();  // the reveal, then the rescan

    ASSERT_EQ(accessibility.writes.size(), 1u) << c.name;
    EXPECT_EQ(accessibility.writes[0].element, element(2));
    EXPECT_EQ(accessibility.writes[0].attribute, "AXSelectedTextRange");
    // The range written is that of the hit itself, not of the whole view.
    EXPECT_EQ(accessibility.writes[0].value, AXValue(AXRange{2000, 2}));
    EXPECT_EQ(reader.scrolled.size(), c.scrolledElements) << c.name;
    ASSERT_TRUE(fc().currentIndex()) << c.name;
    const Match& current = fc().matches()[*fc().currentIndex()];
    EXPECT_EQ(current.rect.minY(), c.currentTop) << c.name;
    EXPECT_EQ(current.isOffscreen, c.isOffscreen) << c.name;
    EXPECT_EQ(overlay->updates.back().currentIndex, fc().currentIndex()) << c.name;
    finishScan();
    runtime.advance(0.7);  // and so does the next refresh
    // One walk for the rescan after the reveal and one for the timed refresh; the hit must stay
    // current through both.
    EXPECT_EQ(reader.walks.size(), walks + 2) << c.name;
    EXPECT_EQ(fc().matches()[*fc().currentIndex()].rect.minY(), c.currentTop) << c.name;
    finishScan();
  }
}

TEST_F(NavigationTest, OnscreenAndElementlessHitsAreOnlyMadeCurrent) {
  show({axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 40, 20, 10), 2)});
  Match offscreenRecognised = ocrHit(Rect(10, 2000, 20, 10));
  offscreenRecognised.isOffscreen = true;
  fc().step(+1);
  EXPECT_EQ(fc().keepElement(), std::nullopt);
  // Recognised text has no element to scroll to, so even off screen it is only made current and no
  // work is queued.
  fc().applyMatches({offscreenRecognised}, distantPast);
  fc().selectMatch(0);
  EXPECT_EQ(fc().keepElement(), std::nullopt);
  EXPECT_EQ(runtime.pendingCount("Tarvolen.search"), 0u);
}

TEST_F(NavigationTest, PressUsesAXPressAndPostsNoClickWhenItWorks) {
  show({axHit(Rect(10, 10, 20, 10), 1)});
  // Tells the fake to accept the press on this element, which makes a mouse click unnecessary.
  accessibility.results = {{element(1), AXError::success}};
  fc().pressCurrent();
  EXPECT_FALSE(fc().isOpen());
  ASSERT_EQ(accessibility.actions.size(), 1u);
  EXPECT_EQ(accessibility.actions[0].second, "AXPress");
  EXPECT_TRUE(mouse.posted.empty());
}

TEST_F(NavigationTest, PressClicksTheCentreOfRecognisedTextOrOfARefusingElement) {
  for (bool recognised : {true, false}) {
    // Pressing closes the controller, so the second pass has to open it again.
    fc().open();
    // Clears the recognised hit of the first pass, or it would still be found in the second.
    screenReader.matchesByQuery["ab"] = {};
    if (recognised) screenReader.matchesByQuery["ab"] = {ocrHit(Rect(100, 200, 40, 20))};
    show(recognised ? std::vector<Match>{} : std::vector<Match>{axHit(Rect(100, 200, 40, 20), 1)});
    ASSERT_EQ(fc().currentIndex(), 0u);
    mouse.posted.clear();
    fc().pressCurrent();
    EXPECT_FALSE(fc().isOpen());
    // The centre of the box is 100 + 40 / 2 = 120 across and 200 + 20 / 2 = 210 down. In the
    // second pass no success is set up for the element, so the press falls back to the same click.
    EXPECT_EQ(mouse.posted, (std::vector<fake::FakeMouseEvents::Event>{
                                {MouseEventType::leftMouseDown, Point{120, 210}},
                                {MouseEventType::leftMouseUp, Point{120, 210}}}));
  }
  EXPECT_EQ(accessibility.actions.size(), 1u);  // only the element was asked
}

// With nothing to press the controller also stays open, unlike after a real press.
TEST_F(NavigationTest, PressWithoutCurrentHitDoesNothing) {
  fc().pressCurrent();
  EXPECT_TRUE(fc().isOpen());
  EXPECT_TRUE(mouse.posted.empty());
  EXPECT_TRUE(accessibility.actions.empty());
}

}  // namespace
}  // namespace tarvolen::testing
