/*
 * Checks which entries of a window server's list listVisibleWindows() accepts and what it carries
 * over from them. A window description is a map from keys to loosely typed values, so many cases
 * take a valid description, change or drop one key and pass it through a FakeWindowServer. The
 * other tests cover order, the options of the request, the inner frame of a decorated window and a
 * list the server cannot give.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeWindowServer.h"
#include "search/VisibleWindow.h"

namespace tarvolen {
namespace {

using fake::FakeWindowServer;

constexpr ProcessID kOwn = 7;

// Takes the description by value, so `base` stays valid and a case differs from it in one key
// alone.
WindowDescription with(WindowDescription w, const char* key, WindowField value) {
  w[key] = std::move(value);
  return w;
}

WindowDescription without(WindowDescription w, const char* key) {
  w.erase(key);
  return w;
}

TEST(VisibleWindowTest, AcceptanceRules) {
  const auto base = FakeWindowServer::window(42, Rect(10, 20, 300, 200));
  // Owner, layer and bounds are required, while an alpha that is absent or not a number counts as
  // visible. The owner must be a whole number that fits 32 bits: 42.0 passes, but 1 << 33 would
  // turn into 0 if it were cut down. Both sides must be longer than 40, so 41 by 41 is the
  // smallest square listed.
  struct Case {
    const char* name;
    WindowDescription window;
    bool listed;
  } cases[] = {
      {"ordinary window", base, true},
      {"own window", with(base, kCGWindowOwnerPID, std::int64_t{kOwn}), false},
      {"no owner", without(base, kCGWindowOwnerPID), false},
      {"owner as text", with(base, kCGWindowOwnerPID, std::string("42")), false},
      {"owner beyond 32 bits", with(base, kCGWindowOwnerPID, std::int64_t{1} << 33), false},
      {"owner as exact number", with(base, kCGWindowOwnerPID, 42.0), true},
      {"owner as fraction", with(base, kCGWindowOwnerPID, 42.5), false},
      {"no layer", without(base, kCGWindowLayer), false},
      {"floating layer, which covers", with(base, kCGWindowLayer, std::int64_t{3}), true},
      {"beneath ordinary windows", with(base, kCGWindowLayer, std::int64_t{-1}), false},
      {"layer as text", with(base, kCGWindowLayer, std::string("0")), false},
      {"transparent", with(base, kCGWindowAlpha, 0.0), false},
      {"no alpha", without(base, kCGWindowAlpha), true},
      {"alpha not a number", with(base, kCGWindowAlpha, std::string("x")), true},
      {"faint", with(base, kCGWindowAlpha, 0.01), true},
      {"no bounds", without(base, kCGWindowBounds), false},
      {"bounds not a dictionary", with(base, kCGWindowBounds, 5.0), false},
      {"bounds without height",
       with(base, kCGWindowBounds, WindowDictionary{{"X", 0}, {"Y", 0}, {"Width", 100}}), false},
      {"40 wide", FakeWindowServer::window(42, Rect(0, 0, 40, 200)), false},
      {"40 tall", FakeWindowServer::window(42, Rect(0, 0, 200, 40)), false},
      {"41 by 41", FakeWindowServer::window(42, Rect(0, 0, 41, 41)), true},
  };
  for (const auto& c : cases) {
    FakeWindowServer server;
    server.setWindows({c.window});
    auto windows = listVisibleWindows(server, kOwn);
    EXPECT_EQ(windows.size(), c.listed ? 1u : 0u) << c.name;
  }
}

TEST(VisibleWindowTest, KeepsServerOrderAndAsksForOnScreenWindowsWithoutDesktop) {
  FakeWindowServer server;
  server.setWindows({FakeWindowServer::window(42, Rect(0, 0, 300, 200)),
                     FakeWindowServer::window(kOwn, Rect(0, 0, 500, 500)),
                     FakeWindowServer::window(9, Rect(5, 5, 100, 100), 25),
                     FakeWindowServer::window(42, Rect(50, 60, 400, 300))});
  auto windows = listVisibleWindows(server, kOwn);
  // The own window drops out and the rest keep the server's order. The 25 given for process 9
  // comes through as the fourth field and makes isOrdinary() false, but the window stays listed.
  EXPECT_EQ(windows, (std::vector<VisibleWindow>{{42, Rect(0, 0, 300, 200)},
                                                 {9, Rect(5, 5, 100, 100), std::nullopt, 25},
                                                 {42, Rect(50, 60, 400, 300)}}));
  EXPECT_FALSE(windows[1].isOrdinary());
  ASSERT_EQ(server.requests.size(), 1u);
  // 17 joins the two options in the test's name as Core Graphics numbers them: 1 for on-screen
  // windows only and 16 for no desktop elements.
  EXPECT_EQ(server.requests[0], (FakeWindowServer::Request{17, 0}));
}

TEST(VisibleWindowTest, CarriesTheInsideOfADecoratedWindow) {
  const Rect frame(10, 20, 300, 200);
  const auto base = FakeWindowServer::window(42, frame);
  auto bounds = [](Rect r) {
    return WindowDictionary{
        {"X", r.minX()}, {"Y", r.minY()}, {"Width", r.width()}, {"Height", r.height()}};
  };
  // The inside is carried only when it differs from the frame, so users of contentFrame can take
  // no value to mean the frame itself. A malformed inside is ignored and the window kept, whereas
  // malformed kCGWindowBounds drop the window.
  struct Case {
    const char* name;
    WindowDescription window;
    std::optional<Rect> content;
  } cases[] = {
      {"undecorated", base, std::nullopt},
      {"decorated", with(base, kTarvolenWindowContentBounds, bounds(Rect(11, 45, 298, 174))),
       Rect(11, 45, 298, 174)},
      {"inside equal to frame", with(base, kTarvolenWindowContentBounds, bounds(frame)),
       std::nullopt},
      {"malformed inside", with(base, kTarvolenWindowContentBounds, 3.0), std::nullopt},
  };
  for (const auto& c : cases) {
    FakeWindowServer server;
    server.setWindows({c.window});
    auto windows = listVisibleWindows(server, kOwn);
    ASSERT_EQ(windows.size(), 1u) << c.name;
    EXPECT_EQ(windows[0].frame, frame) << c.name;
    EXPECT_EQ(windows[0].contentFrame, c.content) << c.name;
  }
}

TEST(VisibleWindowTest, UnavailableListIsEmpty) {
  FakeWindowServer server;
  // No list at all is given to callers as an empty one, so they have no separate failure to
  // handle.
  server.list = std::nullopt;
  EXPECT_TRUE(listVisibleWindows(server, kOwn).empty());
}

}  // namespace
}  // namespace tarvolen
