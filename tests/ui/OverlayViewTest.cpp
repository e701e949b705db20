#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "backends/fake/FakeScreens.h"
#include "overlay/HighlightOverlay.h"
#include "overlay/HighlightView.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/QtOverlayWindow.h"
#include "ui/qt/QtOverlayWindows.h"
#include "ui/qt/QtPainter.h"

namespace tarvolen {
namespace {

Match hit(double x, double y, double w, double h) {
  Match m;
  m.rect = Rect(x, y, w, h);
  return m;
}

// The view painted onto a transparent, unpremultiplied image of its size.
QImage paint(const HighlightView& view, double primaryHeight) {
  const Rect b = view.bounds();
  QImage image(static_cast<int>(b.width()), static_cast<int>(b.height()), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  qt::QtPainter painter(p, b.height());
  view.draw(painter, primaryHeight);
  return image;
}

// The hue of #FFCC00, bright, give or take 8-bit rounding and a little dimming at antialiased
// edges.
bool isYellow(QColor c) {
  return c.red() >= 230 && c.blue() <= 5 && std::abs(c.greenF() / c.redF() - 0.8) < 0.02;
}

// The most opaque pixel of a row between x0 and x1.
QColor strongest(const QImage& image, int y, int x0, int x1) {
  QColor best = image.pixelColor(x0, y);
  for (int x = x0; x <= x1; ++x)
    if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
  return best;
}

class OverlayViewTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
};

TEST_F(OverlayViewTest, DimsOutsideClearsAndTintsInsideOutlinesTheCurrentHit) {
  // A 200x100 display; hits in global top-left coordinates.
  HighlightView view({200, 100});
  view.matches = {hit(20, 20, 60, 20), hit(120, 60, 60, 20)};
  view.current = view.matches[1];
  const QImage image = paint(view, 100);

  const QColor outside = image.pixelColor(5, 5);
  EXPECT_EQ(outside.rgb() & 0xffffff, 0u);
  EXPECT_NEAR(outside.alpha(), 0.18 * 255, 1);

  // Qt's y runs down like the global space, so a hit's pixels sit at its global coordinates.
  const QColor plain = image.pixelColor(50, 30);
  EXPECT_TRUE(isYellow(plain)) << plain.name().toStdString();
  EXPECT_NEAR(plain.alpha(), 0.35 * 255, 1) << "the dimming is cut out under the tint";

  const QColor current = image.pixelColor(150, 70);
  EXPECT_TRUE(isYellow(current)) << current.name().toStdString();
  EXPECT_NEAR(current.alpha(), (0.35 + 0.25 * 0.65) * 255, 2);

  // The outline runs 2 points outside the current hit; it stays out of the plain hit.
  const QColor outline = strongest(image, 70, 115, 119);
  EXPECT_GE(outline.alpha(), 200);
  EXPECT_TRUE(isYellow(outline)) << outline.name().toStdString();
  EXPECT_LT(strongest(image, 30, 15, 19).alpha(), 100);
}

TEST_F(OverlayViewTest, NothingWhenEveryHitIsOffscreenOrOnAnotherDisplay) {
  HighlightView empty({200, 100});
  const QImage blank = paint(empty, 100);
  QImage transparent(blank.size(), QImage::Format_ARGB32);
  transparent.fill(Qt::transparent);
  EXPECT_EQ(blank, transparent);

  // The second display's view: a hit on the first display leaves only the dimming.
  HighlightView second({200, 100});
  second.windowOrigin = {200, 0};
  second.matches = {hit(20, 20, 60, 20)};
  const QImage dimmed = paint(second, 100);
  EXPECT_NEAR(dimmed.pixelColor(50, 30).alpha(), 0.18 * 255, 1);
  EXPECT_NEAR(dimmed.pixelColor(199, 99).alpha(), 0.18 * 255, 1);
}

TEST_F(OverlayViewTest, OutlineRegionRingsTheHitsAndLeavesTheirTextUncovered) {
  HighlightView view({200, 100});
  EXPECT_TRUE(qt::QtOverlayWindow::outlineRegion(view, 100).isEmpty());

  view.matches = {hit(20, 20, 60, 20), hit(320, 20, 60, 20)};
  view.current = view.matches[0];
  const QRegion rings = qt::QtOverlayWindow::outlineRegion(view, 100);
  EXPECT_TRUE(rings.contains(QPoint(19, 30)));
  EXPECT_TRUE(rings.contains(QPoint(17, 30))) << "the current hit's second ring";
  EXPECT_FALSE(rings.contains(QPoint(50, 30)));
  EXPECT_FALSE(rings.contains(QPoint(12, 30)));
  EXPECT_EQ(rings.boundingRect(), QRect(16, 16, 68, 28)) << "the other display's hit is left out";
}

TEST_F(OverlayViewTest, WindowsCoverTheirDisplaysAndLetInputThrough) {
  fake::FakeScreens screens;
  // Bottom-left frames: the second display to the right, its top 100 points below the primary's.
  screens.list = {{1, Rect(0, 0, 800, 600), {}, 1}, {2, Rect(800, -100, 640, 600), {}, 1}};
  bool compositor = true;
  qt::QtOverlayWindows windows(screens, [&] { return compositor; });
  auto first = windows.makeWindow(screens.list[0].frame);
  auto second = windows.makeWindow(screens.list[1].frame);
  auto& widget = dynamic_cast<qt::QtOverlayWindow&>(*second);
  EXPECT_EQ(widget.geometry(), QRect(800, 100, 640, 600));
  EXPECT_EQ(dynamic_cast<qt::QtOverlayWindow&>(*first).geometry(), QRect(0, 0, 800, 600));
  for (auto flag : {Qt::WindowTransparentForInput, Qt::WindowDoesNotAcceptFocus,
                    Qt::X11BypassWindowManagerHint, Qt::WindowStaysOnTopHint})
    EXPECT_TRUE(widget.windowFlags().testFlag(flag)) << flag;
  EXPECT_TRUE(widget.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(widget.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(OverlayViewTest, WithoutCompositorOnlyTheRingsShow) {
  fake::FakeScreens screens;
  screens.list = {{1, Rect(0, 0, 400, 300), {}, 1}};
  bool compositor = false;
  qt::QtOverlayWindows windows(screens, [&] { return compositor; });
  HighlightOverlay overlay(screens, windows);
  auto widget = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* o = dynamic_cast<qt::QtOverlayWindow*>(w)) return o;
    return static_cast<qt::QtOverlayWindow*>(nullptr);
  };

  // Nothing to ring: an empty mask would show the whole (black) window, so none is shown.
  overlay.update({}, std::nullopt);
  ASSERT_TRUE(widget());
  EXPECT_TRUE(widget()->isOutlineOnly());
  EXPECT_FALSE(widget()->isVisible());

  overlay.update({hit(20, 20, 60, 20)}, 0);
  EXPECT_TRUE(widget()->isVisible());
  EXPECT_FALSE(widget()->mask().contains(QPoint(50, 30)));
  EXPECT_TRUE(widget()->mask().contains(QPoint(19, 30)));

  // The compositor came: the next show dims the whole display again.
  compositor = true;
  overlay.hide();
  EXPECT_FALSE(widget()->isVisible());
  overlay.update({hit(20, 20, 60, 20)}, 0);
  EXPECT_FALSE(widget()->isOutlineOnly());
  EXPECT_TRUE(widget()->mask().isEmpty());
  EXPECT_TRUE(widget()->isVisible());
}

}  // namespace
}  // namespace tarvolen
