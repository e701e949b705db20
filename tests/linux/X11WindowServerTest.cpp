/*
 * Opens windows of known kinds and checks how X11WindowServer describes them: order, bounds,
 * layer, opacity, owner and whether they are on screen. Test windows carry made-up process ids, by
 * which ownedBy picks them out of the full list, so that other programs' windows do not disturb
 * the checks. Mapping and stacking go through a window manager that answers in its own time, hence
 * the polling before the comparisons. The last test starts a server without a manager, where the
 * clients must be found from the window tree alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <variant>

#include "backends/linux/X11WindowServer.h"
#include "tests/linux/TestApp.h"
#include "tests/linux/X11TestWindow.h"

namespace tarvolen::linux_backend {
namespace {

using testing::eventually;
using testing::GtkApp;
using testing::X11TestWindow;

constexpr std::uint32_t kOnScreen = kCGWindowListOptionOnScreenOnly;
constexpr std::uint32_t kOnScreenNoDesktop =
    kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements;

// Shared by the tests that use the common display; their windows are destroyed at the end of each
// test, so none is left for the next.
std::shared_ptr<X11Connection> connection() {
  static auto x = X11Connection::open();
  return x;
}

// A missing key and a value of another type both give nullopt, which compares unequal to any
// number, so a wrong description fails a check instead of throwing.
std::optional<std::int64_t> integer(const WindowDescription& d, const char* key) {
  auto found = d.find(key);
  if (found == d.end()) return std::nullopt;
  if (auto* v = std::get_if<std::int64_t>(&found->second)) return *v;
  return std::nullopt;
}

// Throws when the bounds or one of the four entries is missing, which gtest reports as a failure
// of the running test.
Rect bounds(const WindowDescription& d) {
  const auto& r = std::get<WindowDictionary>(d.at(kCGWindowBounds));
  return Rect(r.at("X"), r.at("Y"), r.at("Width"), r.at("Height"));
}

// The listed windows owned by `pid`, in list order.
std::vector<WindowDescription> ownedBy(X11WindowServer& server, ProcessID pid,
                                       std::uint32_t options = kOnScreenNoDesktop) {
  std::vector<WindowDescription> owned;
  // A failed listing looks like one without matches, so a poll just tries again. The second
  // argument stays 0 in all these tests.
  auto list = server.copyWindowList(options, 0);
  if (!list) return owned;
  for (const auto& d : *list)
    if (integer(d, kCGWindowOwnerPID) == pid) owned.push_back(d);
  return owned;
}

X11TestWindow::Options windowOf(ProcessID pid,
                                std::function<void(X11TestWindow::Options&)> tweak = {}) {
  X11TestWindow::Options options;
  options.pid = pid;
  // Runs after the process id is set, so a tweak sees the finished defaults and may change any of
  // them.
  if (tweak) tweak(options);
  return options;
}

void expectNear(const Rect& a, const Rect& b, double tolerance) {
  EXPECT_NEAR(a.origin.x, b.origin.x, tolerance);
  EXPECT_NEAR(a.origin.y, b.origin.y, tolerance);
  EXPECT_NEAR(a.size.width, b.size.width, tolerance);
  EXPECT_NEAR(a.size.height, b.size.height, tolerance);
}

// GDK's frame extents are the decorated frame, which is also what AT-SPI reports for a window.
TEST(X11WindowServer, BoundsAreTheDecoratedFrames) {
  ASSERT_TRUE(connection());
  GtkApp app;
  ASSERT_TRUE(app.waitUntilReady());
  X11WindowServer server(connection());
  auto windows = ownedBy(server, app.pid());
  ASSERT_EQ(windows.size(), 2u);
  // The small window was shown last and covers the main one: it comes first.
  expectNear(bounds(windows[0]), app.widget("over"), 0.5);
  EXPECT_EQ(integer(windows[0], kCGWindowLayer), 0);
}

TEST(X11WindowServer, OnlyOrdinaryWindowsAreOnLayerZero) {
  ASSERT_TRUE(connection());
  struct Case {
    const char* name;
    X11TestWindow::Options options;
    bool ordinary;
  };
  std::vector<Case> cases = {
      {"normal", windowOf(900001), true},
      {"dialog", windowOf(900002, [](auto& o) { o.type = "_NET_WM_WINDOW_TYPE_DIALOG"; }), true},
      {"override-redirect", windowOf(900003, [](auto& o) { o.overrideRedirect = true; }), false},
      {"always on top", windowOf(900004, [](auto& o) { o.states = {"_NET_WM_STATE_ABOVE"}; }),
       false},
      {"dock", windowOf(900005, [](auto& o) { o.type = "_NET_WM_WINDOW_TYPE_DOCK"; }), false},
      {"notification",
       windowOf(900006, [](auto& o) { o.type = "_NET_WM_WINDOW_TYPE_NOTIFICATION"; }), false},
      {"popup menu", windowOf(900007, [](auto& o) { o.type = "_NET_WM_WINDOW_TYPE_POPUP_MENU"; }),
       false},
  };
  // Held by pointer because a test window can be neither copied nor moved.
  std::vector<std::unique_ptr<X11TestWindow>> windows;
  for (auto& c : cases) windows.push_back(std::make_unique<X11TestWindow>(connection(), c.options));
  X11WindowServer server(connection());
  for (const auto& c : cases) {
    std::vector<WindowDescription> listed;
    // The lambda stores each listing in the outer variable, so the checks below work on the very
    // list that ended the wait. Each case has its own process id, hence exactly one entry.
    ASSERT_TRUE(eventually([&] { return !(listed = ownedBy(server, *c.options.pid)).empty(); }))
        << c.name;
    ASSERT_EQ(listed.size(), 1u) << c.name;
    auto layer = integer(listed[0], kCGWindowLayer);
    ASSERT_TRUE(layer) << c.name;
    // Only zero or not zero matters here; the layer itself is printed to help with a failure.
    EXPECT_EQ(*layer == 0, c.ordinary) << c.name << " layer " << *layer;
  }
}

TEST(X11WindowServer, DesktopWindowsAreDesktopElements) {
  ASSERT_TRUE(connection());
  X11TestWindow desktop(connection(),
                        windowOf(900011, [](auto& o) { o.type = "_NET_WM_WINDOW_TYPE_DESKTOP"; }));
  X11WindowServer server(connection());
  std::vector<WindowDescription> listed;
  ASSERT_TRUE(eventually([&] { return !(listed = ownedBy(server, 900011, kOnScreen)).empty(); }));
  EXPECT_LT(*integer(listed[0], kCGWindowLayer), 0);
  // Means something only after the wait above has shown that the window is listed when desktop
  // elements are included.
  EXPECT_TRUE(ownedBy(server, 900011, kOnScreenNoDesktop).empty());
}

TEST(X11WindowServer, FrontmostComesFirstAndMinimisedWindowsLeaveTheList) {
  ASSERT_TRUE(connection());
  auto x = connection();
  // The two windows overlap and share a process id, so one filtered listing shows their order
  // relative to each other.
  X11TestWindow first(x, windowOf(900021, [](auto& o) { o.frame = Rect(200, 200, 300, 200); }));
  X11TestWindow second(x, windowOf(900021, [](auto& o) { o.frame = Rect(260, 240, 300, 200); }));
  X11WindowServer server(x);
  auto order = [&] {
    std::vector<std::int64_t> ids;
    for (const auto& d : ownedBy(server, 900021)) ids.push_back(*integer(d, kCGWindowNumber));
    return ids;
  };
  const std::int64_t a = first.id(), b = second.id();
  ASSERT_TRUE(eventually([&] { return order().size() == 2; }));
  // Whatever the order at the start, the second and the third step each have to reverse it.
  for (auto front : {first.id(), second.id(), first.id()}) {
    // The leading 2 marks the request as coming from a pager, that is from a direct action of the
    // user, which managers are less likely to refuse than an application's own request.
    x->sendRootMessage(front, x->atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0, 0, 0});
    auto expected =
        front == first.id() ? std::vector<std::int64_t>{a, b} : std::vector<std::int64_t>{b, a};
    EXPECT_TRUE(eventually([&] { return order() == expected; })) << front;
  }

  first.minimise();
  EXPECT_TRUE(eventually([&] { return order() == std::vector<std::int64_t>{b}; }));
  // Still a window, only not on screen.
  auto all = ownedBy(server, 900021, 0);
  ASSERT_EQ(all.size(), 2u);
  auto minimised = std::find_if(all.begin(), all.end(),
                                [&](auto& d) { return integer(d, kCGWindowNumber) == a; });
  ASSERT_NE(minimised, all.end());
  EXPECT_EQ(std::get<bool>(minimised->at(kCGWindowIsOnscreen)), false);
}

TEST(X11WindowServer, AWindowWithoutAProcessIdIsCreditedToItsClient) {
  auto x = X11Connection::open();
  ASSERT_TRUE(x);
  // With no process id on the window, the owner has to be found through the client that made it,
  // which is this process.
  X11TestWindow::Options anonymous;  // no _NET_WM_PID
  anonymous.frame = Rect(150, 150, 260, 180);
  X11TestWindow window(x, anonymous);
  X11WindowServer server(x);
  EXPECT_TRUE(eventually([&] {
    auto mine = ownedBy(server, static_cast<ProcessID>(::getpid()));
    return std::any_of(mine.begin(), mine.end(), [&](auto& d) {
      return integer(d, kCGWindowNumber) == static_cast<std::int64_t>(window.id());
    });
  }));
}

TEST(X11WindowServer, AlphaIsTheOpacityFraction) {
  ASSERT_TRUE(connection());
  // Opacity is a 32-bit fraction: 0x80000000 of 0xffffffff is just over 0.5. A window without the
  // property must come out as exactly 1.
  X11TestWindow half(connection(), windowOf(900031, [](auto& o) { o.opacity = 0x80000000u; }));
  X11TestWindow plain(connection(), windowOf(900032));
  X11WindowServer server(connection());
  std::vector<WindowDescription> a, b;
  ASSERT_TRUE(eventually([&] {
    a = ownedBy(server, 900031);
    b = ownedBy(server, 900032);
    return !a.empty() && !b.empty();
  }));
  EXPECT_NEAR(std::get<double>(a[0].at(kCGWindowAlpha)), 0.5, 0.001);
  EXPECT_EQ(std::get<double>(b[0].at(kCGWindowAlpha)), 1.0);
}

// A server of its own without a window manager: no stacking list, so the top-level windows and the
// WM_STATE children below frame-like parents name the clients.
TEST(X11WindowServer, WithoutAManagerTheTreeNamesTheClients) {
  // Declared first, so that its object outlives the connection and the windows made on it.
  testing::ChildProcess server(
      {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
  // With -displayfd 1 the server picks a free display number and prints it once it is ready, so
  // this line both names the display and ends the wait: "7" becomes ":7".
  auto display = server.readLine(std::chrono::seconds(20));
  ASSERT_TRUE(display);
  auto x = X11Connection::open((":" + *display).c_str());
  ASSERT_TRUE(x);
  ASSERT_FALSE(x->hasWindowManager());

  X11TestWindow::Options plain;
  plain.frame = Rect(10, 20, 200, 100);
  plain.pid = 900501;
  X11TestWindow bare(x, plain);

  // A parent without a process id around a child that carries WM_STATE, as a reparenting
  // manager that does not speak EWMH leaves them.
  X11TestWindow::Options outer;
  outer.frame = Rect(300, 200, 320, 240);
  X11TestWindow frame(x, outer);
  xcb_window_t client = xcb_generate_id(x->get());
  // Placed as a decorated client would be: 4 + 312 + 4 fills the parent's width of 320, and 20 +
  // 216 + 4 its height of 240.
  xcb_create_window(x->get(), XCB_COPY_FROM_PARENT, client, frame.id(), 4, 20, 312, 216, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, x->screen()->root_visual, 0, nullptr);
  // WM_STATE holds the state, here 1 for normal, and an icon window, here none. Its type is the
  // atom WM_STATE itself.
  std::uint32_t pid = 900502, state[2] = {1, 0};
  xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, client, x->atom("_NET_WM_PID"),
                      XCB_ATOM_CARDINAL, 32, 1, &pid);
  xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, client, x->atom("WM_STATE"),
                      x->atom("WM_STATE"), 32, 2, state);
  xcb_map_window(x->get(), client);
  xcb_flush(x->get());

  X11WindowServer windows(x);
  std::vector<WindowDescription> a, b;
  ASSERT_TRUE(eventually([&] {
    a = ownedBy(windows, 900501);
    b = ownedBy(windows, 900502);
    return a.size() == 1 && b.size() == 1;
  }));
  EXPECT_EQ(bounds(a[0]), plain.frame);
  // The bounds are those of the outer frame while the window number is the child's, so an entry
  // joins the two windows.
  EXPECT_EQ(bounds(b[0]), outer.frame);
  EXPECT_EQ(integer(b[0], kCGWindowNumber), static_cast<std::int64_t>(client));
  // The frame was mapped last, so it is in front.
  auto list = windows.copyWindowList(kOnScreenNoDesktop, 0);
  ASSERT_TRUE(list);
  // Two entries for three windows: the frame must not be listed again beside its client.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(integer((*list)[0], kCGWindowOwnerPID), 900502);
}

}  // namespace
}  // namespace tarvolen::linux_backend
