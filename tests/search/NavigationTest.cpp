#include <gtest/gtest.h>

#include "tests/search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

class NavigationTest : public SearchTest {
 protected:
  void SetUp() override {
    fc().open();
    finishScan();
  }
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
  EXPECT_EQ(fc().keepElement(), element(2));
  EXPECT_TRUE(reader.scrolled.empty());  // the scroll runs on the worker

  reader.onScroll = [this](const AXElement&) {
    answer("ab", {axHit(Rect(10, 10, 20, 10), 5), axHit(Rect(10, 300, 20, 10), 1),
                  axHit(Rect(10, 400, 20, 10), 2)});
  };
  auto walks = reader.walks.size();
  runtime.runUntilIdle();
  ASSERT_EQ(reader.scrolled.size(), 1u);
  EXPECT_EQ(reader.scrolled[0], element(2));
  EXPECT_EQ(reader.walks.size(), walks + 1);  // the rescan
  EXPECT_EQ(fc().currentIndex(), 2u);
  EXPECT_EQ(fc().keepElement(), std::nullopt);
  EXPECT_EQ(overlay->updates.back().currentIndex, 2u);
  EXPECT_EQ(overlay->updates.back().matches[2].rect, Rect(10, 400, 20, 10));
}

TEST_F(NavigationTest, OnscreenAndElementlessHitsAreOnlyMadeCurrent) {
  show({axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 40, 20, 10), 2)});
  Match offscreenRecognised = ocrHit(Rect(10, 2000, 20, 10));
  offscreenRecognised.isOffscreen = true;
  fc().step(+1);
  EXPECT_EQ(fc().keepElement(), std::nullopt);
  fc().applyMatches({offscreenRecognised}, std::nullopt, std::nullopt, distantPast);
  fc().selectMatch(0);
  EXPECT_EQ(fc().keepElement(), std::nullopt);
  EXPECT_EQ(runtime.pendingCount("Tarvolen.search"), 0u);
}

TEST_F(NavigationTest, PressUsesAXPressAndPostsNoClickWhenItWorks) {
  show({axHit(Rect(10, 10, 20, 10), 1)});
  accessibility.results = {{element(1), AXError::success}};
  fc().pressCurrent();
  EXPECT_FALSE(fc().isOpen());
  ASSERT_EQ(accessibility.actions.size(), 1u);
  EXPECT_EQ(accessibility.actions[0].second, "AXPress");
  EXPECT_TRUE(mouse.posted.empty());
}

TEST_F(NavigationTest, PressClicksTheCentreOfRecognisedTextOrOfARefusingElement) {
  for (bool recognised : {true, false}) {
    fc().open();
    screenReader.matchesByQuery["ab"] = {};
    if (recognised) screenReader.matchesByQuery["ab"] = {ocrHit(Rect(100, 200, 40, 20))};
    show(recognised ? std::vector<Match>{} : std::vector<Match>{axHit(Rect(100, 200, 40, 20), 1)});
    ASSERT_EQ(fc().currentIndex(), 0u);
    mouse.posted.clear();
    fc().pressCurrent();
    EXPECT_FALSE(fc().isOpen());
    EXPECT_EQ(mouse.posted, (std::vector<fake::FakeMouseEvents::Event>{
                                {MouseEventType::leftMouseDown, Point{120, 210}},
                                {MouseEventType::leftMouseUp, Point{120, 210}}}));
  }
  EXPECT_EQ(accessibility.actions.size(), 1u);  // only the element was asked
}

TEST_F(NavigationTest, PressWithoutCurrentHitDoesNothing) {
  fc().pressCurrent();
  EXPECT_TRUE(fc().isOpen());
  EXPECT_TRUE(mouse.posted.empty());
  EXPECT_TRUE(accessibility.actions.empty());
}

}  // namespace
}  // namespace tarvolen::testing
