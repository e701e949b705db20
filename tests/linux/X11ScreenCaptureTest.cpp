/*
 * Captures a live X screen and judges the result by single pixels: test windows and the desktop
 * get plain colours, so one pixel tells which of them was seen. Windows of an excluded process
 * must give way to what lies beneath, and a reduced image must still reflect a tiny change. The
 * window manager and the compositor act in their own time, so the tests poll until a frame or a
 * colour has appeared before they compare captures. Tests that need a display share one
 * connection; another passes none and expects empty answers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "backends/linux/X11ScreenCapture.h"
#include "backends/linux/X11Screens.h"
#include "tests/linux/X11TestWindow.h"

namespace tarvolen::linux_backend {
namespace {

using testing::eventually;
using testing::X11TestWindow;

// Opened on first use and kept for the whole run. A failed open is kept too, and each test that
// needs the display then stops at its own check of the pointer.
std::shared_ptr<X11Connection> connection() {
  static auto x = X11Connection::open();
  return x;
}

// Packs the pixel as 0xRRGGBB and drops the alpha: bytes ff, 00, ff give 0xff00ff. Coordinates are
// cut to whole pixels and not checked, so the point must lie inside the image.
std::uint32_t pixel(const Image& image, Point p) {
  const std::uint8_t* rgba = &image.pixels[static_cast<std::size_t>(p.y) * image.bytesPerRow +
                                           static_cast<std::size_t>(p.x) * 4];
  return (rgba[0] << 16) | (rgba[1] << 8) | rgba[2];
}

// A failed listing, an unlisted client and one that is off screen all give nullopt, so callers can
// simply poll. They take positions from this frame because a manager may place or decorate a
// window differently from what was asked.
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
  // Differs from this process's id, so excluding our own process leaves this window in the
  // picture.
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
  // If the manager keeps the places asked for, this is (430, 380), which also lies within the
  // other window's 200-700 by 200-600. The point beside it is at x = 230, left of our window's
  // edge at 350.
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

// Paints the desktop one colour for the server and for a compositor, which draws the pixmap that
// _XSETROOT_ID names (as xsetroot leaves it) and publishes no wallpaper; the server's own
// background returns afterwards.
class DesktopColour {
 public:
  // The shared pointer keeps the connection open until the destructor has put the root window
  // back.
  explicit DesktopColour(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {}
  ~DesktopColour() {
    xcb_connection_t* c = x_->get();
    xcb_delete_property(c, x_->root(), x_->atom("_XSETROOT_ID"));
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, x_->root(), XCB_CW_BACK_PIXMAP, &none);
    // A width and height of 0 reach to the window's edges, so the whole root is repainted.
    xcb_clear_area(c, 0, x_->root(), 0, 0, 0, 0);
    if (pixmap_) xcb_free_pixmap(c, pixmap_);
    xcb_flush(c);
  }
  DesktopColour(const DesktopColour&) = delete;
  DesktopColour& operator=(const DesktopColour&) = delete;

  // May be called repeatedly; each call replaces the pixmap of the one before. The colour is used
  // directly as a pixel value, which presumes a visual laid out as 0xRRGGBB.
  void set(std::uint32_t rgb) {
    xcb_connection_t* c = x_->get();
    const xcb_pixmap_t old = pixmap_;
    pixmap_ = xcb_generate_id(c);
    // One pixel is enough, as a background pixmap is tiled over the window.
    xcb_create_pixmap(c, x_->screen()->root_depth, pixmap_, x_->root(), 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap_, XCB_GC_FOREGROUND, &rgb);
    const xcb_rectangle_t one{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, pixmap_, gc, 1, &one);
    xcb_free_gc(c, gc);
    xcb_change_window_attributes(c, x_->root(), XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c, 0, x_->root(), 0, 0, 0, 0);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->root(), x_->atom("_XSETROOT_ID"),
                        XCB_ATOM_PIXMAP, 32, 1, &pixmap_);
    // Freed only after the property names the new pixmap, so that the property does not point to a
    // freed one in between.
    if (old) xcb_free_pixmap(c, old);
    // A compositor paints the new background where something changed: everywhere, for a moment.
    const xcb_window_t cover = xcb_generate_id(c);
    const std::uint32_t values[] = {1};
    // Override-redirect (the single value 1) keeps the manager from intercepting the map request,
    // so the window appears and vanishes without being framed or placed.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, x_->root(), 0, 0,
                      x_->screen()->width_in_pixels, x_->screen()->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c, cover);
    xcb_destroy_window(c, cover);
    xcb_flush(c);
  }

 private:
  std::shared_ptr<X11Connection> x_;
  // Zero until the first set(), which means there is nothing to free.
  xcb_pixmap_t pixmap_ = 0;
};

// The desktop under our own windows is the one seen there before they showed, whoever draws it.
TEST(X11ScreenCapture, ExcludedWindowsShowTheDesktopAsLastSeenThere) {
  auto x = connection();
  ASSERT_TRUE(x);
  const ProcessID self = static_cast<ProcessID>(::getpid());
  const Rect screen(0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels);
  X11WindowServer server(x);
  X11ScreenCapture capture(x, self);
  DesktopColour desktop(x);
  X11TestWindow::Options below;
  below.frame = Rect(200, 200, 500, 400);
  below.pid = 900102;
  below.color = 0x00c000;
  X11TestWindow other(x, below);
  ASSERT_TRUE(eventually([&] { return frameOf(server, other.id()).has_value(); }));

  X11TestWindow::Options own;
  // Spans x from 600 to 1000 while the other window ends at 700, so x = 630 lies over that window
  // and x = 970 over the bare desktop, both at y = 450.
  own.frame = Rect(600, 300, 400, 300);
  own.pid = self;
  own.color = 0xff00ff;
  std::optional<X11TestWindow> mine;
  std::optional<Rect> ownFrame;
  // Over the other window near the left edge, over the desktop near the right one.
  auto overWindow = [&] { return Point(ownFrame->minX() + 30, ownFrame->midY()); };
  auto overDesktop = [&] { return Point(ownFrame->maxX() - 30, ownFrame->midY()); };
  // Forgets the old frame first, so the points are not computed from a window that is gone. The
  // capture excludes nothing: it succeeds once our own colour is really painted, and overDesktop()
  // is reached only when a frame is known.
  auto show = [&] {
    mine.emplace(x, own);
    ownFrame.reset();
    return eventually([&] {
      if (!ownFrame) ownFrame = frameOf(server, mine->id());
      auto plain = ownFrame ? capture.captureDisplay(screen, {}) : std::nullopt;
      return plain && pixel(*plain, overDesktop()) == 0xff00ff;
    });
  };
  // Captures that see the desktop bare, as the refreshes before a search's overlay shows.
  auto seeBare = [&](std::uint32_t colour) {
    // Taken from the frame asked for, since our window does not exist at this moment. Success also
    // needs one more capture after the one that matched.
    const Point probe(own.frame.maxX() - 30, own.frame.midY());
    return eventually([&] {
             auto image = capture.captureDisplay(screen, {self});
             return image && pixel(*image, probe) == colour;
           }) &&
           capture.captureDisplay(screen, {self});
  };
  // A failed capture gives a value above any 24-bit colour, so the comparison fails instead of
  // matching by chance.
  auto underOwn = [&](Point p) {
    auto image = capture.captureDisplay(screen, {self});
    return image ? pixel(*image, p) : 0xffffffffu;
  };

  desktop.set(0x6a7b8c);
  // Has to come before show(): once our window covers the desktop, only an earlier capture can
  // tell what was there.
  ASSERT_TRUE(seeBare(0x6a7b8c));
  ASSERT_TRUE(show());
  EXPECT_EQ(underOwn(overDesktop()), 0x6a7b8cu);
  EXPECT_EQ(underOwn(overWindow()), 0x00c000u);

  // Gone while the server is held, so that the compositor has not painted the desktop back yet:
  // what the capture sees there is still our window.
  xcb_grab_server(x->get());
  mine.reset();
  // The image itself is dropped; what counts is what the capture remembers. Had it taken our
  // lingering window for the desktop, the check after the next show() would find 0xff00ff. The
  // capture was given the connection that holds the grab, so its requests are still answered.
  capture.captureDisplay(screen, {self});
  xcb_ungrab_server(x->get());
  xcb_flush(x->get());
  ASSERT_TRUE(show());
  EXPECT_EQ(underOwn(overDesktop()), 0x6a7b8cu);

  // A desktop that changed while bare is seen anew.
  mine.reset();
  desktop.set(0x3c5a2e);
  ASSERT_TRUE(seeBare(0x3c5a2e));
  ASSERT_TRUE(show());
  EXPECT_EQ(underOwn(overDesktop()), 0x3c5a2eu);
  EXPECT_EQ(underOwn(overWindow()), 0x00c000u);
}

TEST(X11ScreenCapture, ListsTheDisplaysAndThisProcessAndScalesToTheConfiguration) {
  auto x = connection();
  ASSERT_TRUE(x);
  X11ScreenCapture capture(x, static_cast<ProcessID>(::getpid()));
  std::optional<ShareableContent> content;
  // The callback has to run before the call returns, as the result is checked on the next line.
  capture.getShareableContent(false, true, [&](auto c) { content = std::move(c); });
  ASSERT_TRUE(content);
  ASSERT_EQ(content->displays.size(), 1u);
  const ShareableDisplay& display = content->displays[0];
  EXPECT_EQ(display.width, x->screen()->width_in_pixels);
  EXPECT_EQ(display.frame, Rect(0, 0, display.width, display.height));
  // This test opens no window, yet its process must be listed.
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

// A null connection must be tolerated throughout. The callback is still called, with an empty
// result, so that a caller waiting for it gets an answer.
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
    // The division is exact for a screen such as 1920 by 1080, which becomes 320 by 180.
    capture.captureImage({display, {}}, {width / 6, height / 6, false},
                         [&](auto i) { image = std::move(i); });
    return image;
  };
  auto before = reduced();
  ASSERT_TRUE(before);
  X11TestWindow::Options dot;
  // Covers 601-602 by 301-302, inside the one block that output pixel (100, 50) stands for.
  // Override-redirect keeps the manager from moving or framing it.
  dot.frame = Rect(601, 301, 2, 2);
  dot.overrideRedirect = true;
  dot.color = 0xffffff;
  X11TestWindow window(x, dot);
  auto brightness = [](const Image& image) {
    // Needs a reduced image of more than 100 by 50 pixels, so a screen of at least 606 by 306.
    const std::uint8_t* p = &image.pixels[50 * image.bytesPerRow + 100 * 4];
    return p[0] + p[1] + p[2];
  };
  // Four white pixels of thirty-six lift the average by a ninth of their difference from the
  // background (Xvfb's grey weave averages 128: about 14 per channel).
  EXPECT_TRUE(eventually([&] {
    // The three channels together should rise by about 42, and 24 is asked for. Sampling one
    // screen pixel per output pixel could miss the dot and show no rise. The background may
    // average at most 183 per channel, since (255 - 183) / 9 is 8.
    auto after = reduced();
    return after && brightness(*after) - brightness(*before) >= 3 * 8;
  }));
}

}  // namespace
}  // namespace tarvolen::linux_backend
