#include <gtest/gtest.h>

#include "backends/fake/FakeScreens.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/QtDisplays.h"
#include "ui/qt/QtScreenSpace.h"

namespace tarvolen {
namespace {

TEST(QtScreenSpaceTest, FlipsAtThePrimaryScreensHeight) {
  testing::testApplication();
  const double h = QtScreenSpace::primaryHeight();
  ASSERT_GT(h, 100);
  // A panel 60 above the bottom of the primary screen.
  EXPECT_EQ(QtScreenSpace::toQt(Rect(465, 60, 510, 48)),
            QRect(465, static_cast<int>(h) - 108, 510, 48));
  const QRect rects[] = {{0, 0, 510, 48}, {-1440, 200, 1440, 900}, {100, 30, 1, 1}};
  for (const auto& r : rects) EXPECT_EQ(QtScreenSpace::toQt(QtScreenSpace::fromQt(r)), r);
  // The pointer on the top row reads as the top edge, on the bottom row as one above the bottom.
  EXPECT_EQ(QtScreenSpace::pointFromQt(QPoint(5, 0)), (Point{5, h}));
  EXPECT_EQ(QtScreenSpace::pointFromQt(QPoint(5, static_cast<int>(h) - 1)), (Point{5, 1}));
}

TEST(QtDisplaysTest, MainScreenIsTheFirstWithoutAFocusedWindowAndNothingWithoutScreens) {
  testing::testApplication();
  fake::FakeScreens screens;
  QtDisplays displays(screens);
  EXPECT_EQ(displays.mainScreen(), std::nullopt);
  screens.list = {{7, Rect(0, 0, 800, 600), Rect(0, 0, 800, 600), 1},
                  {8, Rect(800, 0, 800, 600), Rect(800, 0, 800, 600), 1}};
  ASSERT_TRUE(displays.mainScreen());
  EXPECT_EQ(displays.mainScreen()->displayID, 7u);
}

}  // namespace
}  // namespace tarvolen
