#include <gtest/gtest.h>
#include <unistd.h>

#include "backends/linux/X11ScreenCapture.h"
#include "backends/linux/X11Screens.h"
#include "tests/linux/X11TestWindow.h"

namespace tarvolen::linux_backend {
namespace {

using testing::eventually;
using testing::X11TestWindow;

std::shared_ptr<X11Connection> connection() {
  static auto x = X11Connection::open();
  return x;
}

std::uint32_t pixel(const Image& image, Point p) {
  const std::uint8_t* rgba = &image.pixels[static_cast<std::size_t>(p.y) * image.bytesPerRow +
                                           static_cast<std::size_t>(p.x) * 4];
  return (rgba[0] << 16) | (rgba[1] << 8) | rgba[2];
}

std::optional<Rect> frameOf(X11WindowServer& server, xcb_window_t client) {
  auto windows = server.stackedWindows();
  if (!windows) return std::nullopt;
  for (const auto& w : *windows)
    if (w.client == client && w.isOnScreen) return w.frame;
  return std::nullopt;
}

TEST(X11ScreenCapture, ExcludedApplicationsShowWhatLiesBeneathThem) {
  auto x = connection();
  ASSERT_TRUE(x);
  X11TestWindow::Options below;
  below.frame = Rect(200, 200, 500, 400);
  below.pid = 900101;
  below.color = 0x00c000;
  X11TestWindow other(x, below);
  X11WindowServer server(x);
  ASSERT_TRUE(eventually([&] { return frameOf(server, other.id()).has_value(); }));

  X11TestWindow::Options own;
  own.frame = Rect(350, 300, 160, 160);
  own.pid = static_cast<ProcessID>(::getpid());
  own.color = 0xff00ff;
  X11TestWindow mine(x, own);
  std::optional<Rect> ownFrame;
  ASSERT_TRUE(eventually([&] { return (ownFrame = frameOf(server, mine.id())).has_value(); }));
  const Point inside = ownFrame->center();
  const Point beside(frameOf(server, other.id())->minX() + 30, inside.y);

  X11ScreenCapture capture(x, static_cast<ProcessID>(::getpid()));
  ASSERT_TRUE(capture.preflightAccess());
  const Rect screen(0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels);
  // The compositor paints a new window a moment after it is mapped.
  std::optional<Image> plain;
  ASSERT_TRUE(eventually([&] {
    plain = capture.captureDisplay(screen, {});
    return plain && pixel(*plain, inside) == 0xff00ff && pixel(*plain, beside) == 0x00c000;
  }));

  auto filtered = capture.captureDisplay(screen, {static_cast<ProcessID>(::getpid())});
  ASSERT_TRUE(filtered);
  EXPECT_EQ(pixel(*filtered, inside), 0x00c000u);
  EXPECT_EQ(pixel(*filtered, beside), 0x00c000u);
  // Only the excluded area is repainted.
  EXPECT_EQ(pixel(*filtered, Point(5, 5)), pixel(*plain, Point(5, 5)));
}

TEST(X11ScreenCapture, ListsTheDisplaysAndThisProcessAndScalesToTheConfiguration) {
  auto x = connection();
  ASSERT_TRUE(x);
  X11ScreenCapture capture(x, static_cast<ProcessID>(::getpid()));
  std::optional<ShareableContent> content;
  capture.getShareableContent(false, true, [&](auto c) { content = std::move(c); });
  ASSERT_TRUE(content);
  ASSERT_EQ(content->displays.size(), 1u);
  const ShareableDisplay& display = content->displays[0];
  EXPECT_EQ(display.width, x->screen()->width_in_pixels);
  EXPECT_EQ(display.frame, Rect(0, 0, display.width, display.height));
  EXPECT_TRUE(std::any_of(content->applications.begin(), content->applications.end(),
                          [](auto& app) { return app.processID == ::getpid(); }));

  std::optional<Image> image;
  capture.captureImage({display, {}}, {display.width / 2, display.height / 2, false},
                       [&](auto i) { image = std::move(i); });
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, display.width / 2);
  EXPECT_EQ(image->height, display.height / 2);
  EXPECT_TRUE(image->isValid());

  X11Screens screens(x);
  auto list = screens.screens();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].displayID, display.displayID);
  EXPECT_EQ(list[0].backingScaleFactor, 1);
}

TEST(X11ScreenCapture, WithoutADisplayNothingIsCapturedOrListed) {
  X11ScreenCapture capture(nullptr, static_cast<ProcessID>(::getpid()));
  EXPECT_FALSE(capture.preflightAccess());
  bool called = false;
  capture.getShareableContent(false, true, [&](auto content) {
    called = true;
    EXPECT_FALSE(content);
  });
  EXPECT_TRUE(called);
  EXPECT_FALSE(X11WindowServer(nullptr).copyWindowList(kCGWindowListOptionOnScreenOnly, 0));
  EXPECT_TRUE(X11Screens(nullptr).screens().empty());
}

TEST(X11ScreenCapture, AReducedImageStillShowsASmallChange) {
  auto x = connection();
  ASSERT_TRUE(x);
  X11ScreenCapture capture(x, static_cast<ProcessID>(::getpid()));
  const int width = x->screen()->width_in_pixels, height = x->screen()->height_in_pixels;
  const ShareableDisplay display{1, width, height, Rect(0, 0, width, height)};
  // A sixth of the size: output pixel (100, 50) covers screen pixels 600-605 by 300-305.
  auto reduced = [&] {
    std::optional<Image> image;
    capture.captureImage({display, {}}, {width / 6, height / 6, false},
                         [&](auto i) { image = std::move(i); });
    return image;
  };
  auto before = reduced();
  ASSERT_TRUE(before);
  X11TestWindow::Options dot;
  dot.frame = Rect(601, 301, 2, 2);
  dot.overrideRedirect = true;
  dot.color = 0xffffff;
  X11TestWindow window(x, dot);
  auto brightness = [](const Image& image) {
    const std::uint8_t* p = &image.pixels[50 * image.bytesPerRow + 100 * 4];
    return p[0] + p[1] + p[2];
  };
  // Four white pixels of thirty-six lift the average by a ninth of their difference from the
  // background (Xvfb's grey weave averages 128: about 14 per channel).
  EXPECT_TRUE(eventually([&] {
    auto after = reduced();
    return after && brightness(*after) - brightness(*before) >= 3 * 8;
  }));
}

}  // namespace
}  // namespace tarvolen::linux_backend
