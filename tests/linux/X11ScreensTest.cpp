#include <gtest/gtest.h>

#include "backends/linux/X11Screens.h"
#include "tests/linux/X11TestWindow.h"

namespace tarvolen::linux_backend {
namespace {

using testing::eventually;
using testing::X11TestWindow;

TEST(X11Screens, TheVisibleFrameLeavesOutAPanelInTheBottomLeftSpace) {
  auto x = X11Connection::open();
  ASSERT_TRUE(x);
  X11Screens screens(x);
  auto before = screens.screens();
  ASSERT_EQ(before.size(), 1u);
  const double width = before[0].frame.width(), height = before[0].frame.height();
  EXPECT_EQ(before[0].frame, Rect(0, 0, width, height));

  // A 30-point panel along the top edge, as a desktop's top bar reserves it.
  X11TestWindow::Options options;
  options.frame = Rect(0, 0, width, 30);
  options.pid = 900401;
  options.type = "_NET_WM_WINDOW_TYPE_DOCK";
  X11TestWindow panel(x, options);
  std::uint32_t strut[12] = {0, 0, 30, 0, 0, 0, 0, 0, 0, static_cast<std::uint32_t>(width) - 1,
                             0, 0};
  xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, panel.id(), x->atom("_NET_WM_STRUT_PARTIAL"),
                      XCB_ATOM_CARDINAL, 32, 12, strut);
  xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, panel.id(), x->atom("_NET_WM_STRUT"),
                      XCB_ATOM_CARDINAL, 32, 4, strut);
  xcb_flush(x->get());

  // The top of the screen is the top of the bottom-left space: the visible frame keeps y = 0.
  const Rect expected(0, 0, width, height - 30);
  EXPECT_TRUE(eventually([&] {
    auto list = screens.screens();
    return list.size() == 1 && list[0].visibleFrame == expected;
  }));
  EXPECT_EQ(screens.screens()[0].frame, Rect(0, 0, width, height));
  EXPECT_EQ(screens.monitors()[0].workArea, Rect(0, 30, width, height - 30));
}

}  // namespace
}  // namespace tarvolen::linux_backend
