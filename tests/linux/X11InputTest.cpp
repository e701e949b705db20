/*
 * Checks mouse input in both directions against a running X server: clicks we post must arrive at
 * a window, and wheel clicks made elsewhere must arrive at our monitor. Each test injects on one
 * connection and observes on another, the first by polling for events, the second by running the
 * main loop until the handler or a timer stops it.
 */
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include "backends/linux/X11EventMonitors.h"
#include "backends/linux/X11MouseEvents.h"
#include "backends/linux/X11WindowServer.h"
#include "runtime/MainThread.h"
#include "runtime/ThreadRuntime.h"
#include "tests/linux/X11TestWindow.h"

namespace tarvolen::linux_backend {
namespace {

using testing::eventually;
using testing::X11TestWindow;

struct Press {
  std::uint8_t type;
  std::uint8_t button;
  std::int16_t rootX, rootY;
};

TEST(X11MouseEvents, PostsLeftButtonEventsAtTheGlobalPoint) {
  // The window's own connection receives its events.
  auto events = X11Connection::open();
  ASSERT_TRUE(events);
  X11TestWindow::Options options;
  options.frame = Rect(400, 300, 300, 200);
  options.pid = 900201;
  options.eventMask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
  X11TestWindow window(events, options);
  X11WindowServer server(events);
  std::optional<Rect> frame;
  // The window manager decides the final frame and needs time to map the window, so the target is
  // computed from the frame the server reports, not from the one requested.
  ASSERT_TRUE(eventually([&] {
    auto windows = server.stackedWindows();
    for (const auto& w : windows.value_or(std::vector<X11Window>{}))
      if (w.client == window.id() && w.isOnScreen) frame = w.frame;
    return frame.has_value();
  }));
  // Below the title bar, inside the client area.
  const Point target(frame->midX() + 0.4, frame->maxY() - 40);

  X11MouseEvents mouse(X11Connection::open());
  ASSERT_TRUE(mouse.post(MouseEventType::leftMouseDown, target));
  ASSERT_TRUE(mouse.post(MouseEventType::leftMouseUp, target));

  std::vector<Press> seen;
  ASSERT_TRUE(eventually([&] {
    while (xcb_generic_event_t* e = xcb_poll_for_event(events->get())) {
      // The top bit only marks events sent by a client; masking it off leaves the type.
      auto type = e->response_type & 0x7f;
      if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
        seen.push_back({static_cast<std::uint8_t>(type), b->detail, b->root_x, b->root_y});
      }
      std::free(e);
    }
    // The whole queue is read before this test, so a surplus event in the same batch fails the
    // exact count below.
    return seen.size() >= 2;
  }));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, XCB_BUTTON_PRESS);
  EXPECT_EQ(seen[1].type, XCB_BUTTON_RELEASE);
  for (const auto& p : seen) {
    EXPECT_EQ(p.button, 1);
    // The fraction must be rounded to the nearest pixel: with a midX of 550 the target 550.4
    // arrives as 550.
    EXPECT_EQ(p.rootX, static_cast<std::int16_t>(std::lround(target.x)));
    EXPECT_EQ(p.rootY, static_cast<std::int16_t>(std::lround(target.y)));
  }
}

void fakeClick(X11Connection& x, std::uint8_t button) {
  xcb_test_fake_input(x.get(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                      0);
  xcb_test_fake_input(x.get(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                      0);
  // The round trip makes sure the server has handed out the raw events.
  std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
}

TEST(X11EventMonitors, OnlyScrollButtonsReachTheHandlerOnTheMainQueue) {
  ThreadRuntime runtime;
  RunLoopQueue& loop = *runtime.runLoop();
  X11EventMonitors monitors(runtime.mainQueue());
  int calls = 0;
  bool onMain = false;
  auto token = monitors.addGlobalScrollMonitor([&] {
    ++calls;
    onMain = MainThread::isCurrent();
    loop.stop();
  });
  ASSERT_TRUE(token);
  auto x = X11Connection::open();
  ASSERT_TRUE(x);

  fakeClick(*x, 1);
  // Nothing signals that a click was ignored, so the loop runs for the full half second. A call
  // that got through would stop it early and leave calls at 1.
  runtime.mainQueue().asyncAfter(0.5, [&] { loop.stop(); });
  loop.run();
  EXPECT_EQ(calls, 0);

  fakeClick(*x, 5);
  // Only an upper limit: the handler stops the loop as soon as button 5, a wheel step, arrives.
  runtime.mainQueue().asyncAfter(10, [&] { loop.stop(); });
  loop.run();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onMain);
  // The handler refers to calls and onMain, which are destroyed before monitors, so it is removed
  // while they still exist.
  monitors.removeMonitor(*token);
}

}  // namespace
}  // namespace tarvolen::linux_backend
