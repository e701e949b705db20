#include <gtest/gtest.h>

#include "accessibility/EmptyWindows.h"
#include "backends/fake/FakeAccessibility.h"
#include "backends/fake/ManualRuntime.h"

namespace tarvolen {
namespace {

TEST(EmptyWindows, OnlyWindowsWithNothingReadableInsideCount) {
  fake::ManualRuntime rt;
  fake::FakeAccessibility ax{rt.clock()};
  // A browser started without renderer accessibility: titled frames, their one child unreadable.
  auto& closed = ax.addApplication(1);
  closed.addWindow(Rect(0, 0, 800, 600))
      .title("Sayfa - Chromium")
      .add("AXGroup")
      .fail(kAXRoleAttribute);
  closed.addWindow(Rect(100, 100, 300, 80));
  // The same with one window open to reading.
  auto& open = ax.addApplication(2);
  open.addWindow(Rect(0, 0, 800, 600)).add("AXGroup").fail(kAXRoleAttribute);
  open.addWindow(Rect(0, 0, 800, 600)).add("AXStaticText").title("Merhaba");
  ax.addApplication(3);  // no windows at all

  EXPECT_TRUE(showsOnlyEmptyWindows(ax, 1));
  EXPECT_FALSE(showsOnlyEmptyWindows(ax, 2));
  EXPECT_FALSE(showsOnlyEmptyWindows(ax, 3));
  EXPECT_FALSE(showsOnlyEmptyWindows(ax, 4));  // not an accessible process
}

}  // namespace
}  // namespace tarvolen
