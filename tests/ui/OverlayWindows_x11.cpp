/*
 * Puts the highlight overlay on a live X server over a window of one known colour and reads the
 * screen back to see what a user would see. The steps build on each other: the capture taken
 * before the overlay exists is the baseline that the filtered capture is compared with later. The
 * one X connection is shared by the test window, the captures and the mouse, so replies and events
 * for them come through the same place. What the server and compositor do arrives late, hence the
 * polling.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "backends/linux/X11MouseEvents.h"
#include "backends/linux/X11ScreenCapture.h"
#include "backends/linux/X11Screens.h"
#include "backends/linux/X11WindowServer.h"
#include "tests/linux/X11TestWindow.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/QtOverlayWindows.h"

namespace tarvolen {
namespace {

using linux_backend::X11Connection;
using linux_backend::X11ScreenCapture;
using linux_backend::X11Screens;
using linux_backend::X11WindowServer;
using testing::X11TestWindow;

QApplication& application() { return testing::testApplication(); }

// Keeps Qt painting while waiting.
bool eventually(const std::function<bool()>& done) {
  return testing::eventually([&] {
    QCoreApplication::processEvents();
    return done();
  });
}

// Packs one pixel as 0xRRGGBB, so the bytes 00 c0 00 give 0x00c000; alpha is dropped. Rows are
// found through bytesPerRow, which may exceed four bytes times the width. There is no bounds
// check: the point must lie inside the image.
std::uint32_t pixel(const Image& image, Point p) {
  const std::uint8_t* rgba = &image.pixels[static_cast<std::size_t>(p.y) * image.bytesPerRow +
                                           static_cast<std::size_t>(p.x) * 4];
  return (rgba[0] << 16) | (rgba[1] << 8) | rgba[2];
}

TEST(QtOverlayWindowsX11, ShowsAboveOtherWindowsPassesClicksAndStaysOutOfCaptures) {
  application();
  auto x = X11Connection::open();
  ASSERT_TRUE(x);
  // Without a compositor the translucent overlay cannot blend with the window under it, and the
  // dimmed colour expected below would not come up.
  ASSERT_TRUE(eventually([] { return qt::hasCompositingManager(); }));

  X11TestWindow::Options options;
  options.frame = Rect(200, 200, 500, 400);
  // Differs from the test's own process id, so leaving out ownPid keeps this window in the
  // picture.
  options.pid = 900201;
  options.color = 0x00c000;
  options.eventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS;
  X11TestWindow other(x, options);
  const auto ownPid = static_cast<ProcessID>(::getpid());
  X11ScreenCapture capture(x, ownPid);
  const Rect screen(0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels);
  // Both points lie in the green window, which spans 200 to 700 across and 200 to 600 down. Only
  // inHit is also inside the hit, 300 to 400 by 300 to 320.
  const Point inHit(320, 310), beside(250, 250);
  std::optional<Image> plain;
  ASSERT_TRUE(eventually([&] {
    plain = capture.captureDisplay(screen, {ownPid});
    return plain && pixel(*plain, inHit) == 0x00c000 && pixel(*plain, beside) == 0x00c000;
  }));

  X11Screens screens(x);
  auto overlay = qt::makeQtHighlightOverlay(screens);
  Match hit;
  hit.rect = Rect(300, 300, 100, 20);
  overlay->update({hit}, 0);

  // Dimmed beside the hit (0xc0 × 0.82), tinted yellow inside it.
  std::optional<Image> shown;
  EXPECT_TRUE(eventually([&] {
    // The empty exclusion list keeps our own windows in, so the overlay is part of this capture.
    shown = capture.captureDisplay(screen, {});
    if (!shown) return false;
    const std::uint32_t dim = pixel(*shown, beside), tint = pixel(*shown, inHit);
    // Green 0xc0 is 192, and 192 × 0.82 = 157.4, which lands on 0x9d. The window has no red, so
    // red above 0x50 inside the hit can only come from the tint.
    return dim == 0x009d00 && (tint >> 16) > 0x50 && ((tint >> 8) & 0xff) > 0xb0;
  })) << std::hex
      << (shown ? pixel(*shown, beside) : 0) << " " << (shown ? pixel(*shown, inHit) : 0);

  // The overlay window is recognisably ours, so captures leave it out.
  X11WindowServer server(x);
  auto windows = server.stackedWindows();
  ASSERT_TRUE(windows);
  bool found = false;
  // Looks for an unmanaged window covering the whole screen. Once one with our process id is found
  // the result stays true, whatever else has that frame.
  for (const auto& w : *windows)
    if (w.isOverrideRedirect && w.isOnScreen && w.frame == screen) found = found || w.pid == ownPid;
  EXPECT_TRUE(found);
  auto filtered = capture.captureDisplay(screen, {ownPid});
  ASSERT_TRUE(filtered);
  // Where other windows lie the capture equals one without the overlay; the bare root shows black
  // there, as the capture knows no background but a published wallpaper. The window manager's
  // frame is left out: its title bar changes with the focus.
  std::optional<Rect> otherFrame;
  // Asks the server where the window really is, since the window manager may have moved it into a
  // frame; options.frame then gives only its size.
  if (auto* at = xcb_translate_coordinates_reply(
          x->get(), xcb_translate_coordinates(x->get(), other.id(), x->root(), 0, 0), nullptr)) {
    otherFrame = Rect(at->dst_x, at->dst_y, options.frame.width(), options.frame.height());
    std::free(at);
  }
  ASSERT_TRUE(otherFrame);
  int differing = 0;
  for (double y = otherFrame->minY(); y < otherFrame->maxY(); ++y)
    for (double x = otherFrame->minX(); x < otherFrame->maxX(); ++x)
      differing += pixel(*filtered, Point(x, y)) != pixel(*plain, Point(x, y));
  EXPECT_EQ(differing, 0);

  // A click on the hit reaches the window below.
  linux_backend::X11MouseEvents mouse(x);
  // The overlay covers this point too, so the press arrives at the test window only if the overlay
  // lets input through.
  ASSERT_TRUE(mouse.post(MouseEventType::leftMouseDown, inHit));
  ASSERT_TRUE(mouse.post(MouseEventType::leftMouseUp, inHit));
  bool pressed = false;
  EXPECT_TRUE(eventually([&] {
    // Empties the whole queue on each poll, because exposures arrive on it as well. Masking with
    // 0x7f strips the bit that marks events sent by a client. Each event is allocated by xcb and
    // must be freed here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x->get())) {
      if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
        pressed =
            pressed || reinterpret_cast<xcb_button_press_event_t*>(event)->event == other.id();
      std::free(event);
    }
    return pressed;
  }));

  overlay->hide();
  // Captured without exclusions again: the plain green must return on the real screen, not just in
  // a filtered picture.
  EXPECT_TRUE(eventually([&] {
    auto after = capture.captureDisplay(screen, {});
    return after && pixel(*after, beside) == 0x00c000;
  }));
}

}  // namespace
}  // namespace tarvolen
