/*
 * Checks placeWindowRelativeNodes(), which takes nodes whose window is reported at its own origin
 * and moves them onto the listed window of the same process that fits in size. It changes the
 * nodes in place, and leaves them alone when no window or more than one fits, or when their
 * positions already agree with the list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "search/WindowRelativeNodes.h"

namespace tarvolen {
namespace {

// A text node of a window reported at `window`, 10 points into it.
AXNode nodeIn(Rect window) {
  AXNode node;
  node.pid = 42;
  node.windowFrame = window;
  node.clip = window;
  node.frame = Rect(window.minX() + 10, window.minY() + 47, 300, 20);
  return node;
}

TEST(WindowRelativeNodes, MovesAWindowReportedAtItsOwnOriginOntoTheOneWindowItCanBe) {
  const Rect relative(0, 0, 690, 510);
  const Rect decorated(300, 200, 692, 537), inside(301, 227, 690, 510);
  // A node sits 10 right of and 47 below its window's corner. For the inside at (301, 227) that
  // gives (311, 274). The shadowed window is 10 larger each way, so 5 is added per side: 0 + 5 +
  // 10 = 15 and 543 + 5 + 47 = 595.
  struct Case {
    const char* name;
    std::vector<VisibleWindow> windows;
    std::optional<Rect> placedIn;  // the window the node is moved into; none: left alone
    Point nodeAt;
  } cases[] = {
      {"a decorated window's inside of that size", {{42, decorated, inside}}, inside, {311, 274}},
      {"a window drawing a 5-point shadow",
       {{42, Rect(0, 543, 700, 520)}},
       Rect(0, 543, 700, 520),
       {15, 595}},
      {"a window truly at the origin", {{42, Rect(0, 0, 690, 510)}}, std::nullopt, {10, 47}},
      {"two windows of that size",
       {{42, Rect(300, 200, 690, 510)}, {42, Rect(0, 600, 690, 510)}},
       std::nullopt,
       {10, 47}},
      {"another process's window", {{7, Rect(300, 200, 690, 510)}}, std::nullopt, {10, 47}},
      {"a much larger window", {{42, Rect(0, 0, 1200, 900)}}, std::nullopt, {10, 47}},
  };
  for (const auto& c : cases) {
    // Two nodes of one window show that the move applies to the whole window, not just to the
    // first node met.
    std::vector<AXNode> nodes = {nodeIn(relative), nodeIn(relative)};
    placeWindowRelativeNodes(nodes, 42, c.windows);
    for (const auto& node : nodes) {
      EXPECT_EQ(node.frame.origin, c.nodeAt) << c.name;
      EXPECT_EQ(node.windowFrame, c.placedIn.value_or(relative)) << c.name;
      EXPECT_EQ(node.clip.size, relative.size) << c.name;
    }
  }
}

TEST(WindowRelativeNodes, LeavesWindowsThatAgreeWithTheListAlone) {
  // A GTK 3 frame and a Qt client area of the same process, both true screen positions.
  const Rect frame(100, 100, 400, 300), inside(101, 127, 398, 272);
  std::vector<AXNode> nodes = {nodeIn(frame), nodeIn(inside)};
  const auto before = nodes;
  // The second listed window has exactly the size of `inside` and would tempt a match by size
  // alone. That node already agrees with the first window's inside, so it must stay.
  placeWindowRelativeNodes(nodes, 42, {{42, frame, inside}, {42, Rect(0, 0, 398, 272)}});
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].frame, before[i].frame);
    EXPECT_EQ(nodes[i].windowFrame, before[i].windowFrame);
  }
}

}  // namespace
}  // namespace tarvolen
