/*
 * Checks how an application's windows are walked into text nodes, each with its texts, its frame
 * and the clip that bounds what is visible of it. collect() first enables accessibility for the
 * application, then reads its windows, then requests elements until the element cap or the time
 * budget is used up. Several tests pass the nodes on to matchTextNodes() to see which hits count
 * as off screen. Time is a manual clock that moves by the request costs and timeouts a test sets,
 * so budgets can be checked exactly. Tests that need displays or a damaged application build their
 * own fakes instead of using the fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accessibility/TextNodeCollector.h"
#include "accessibility/TextNodeMatcher.h"
#include "backends/fake/FakeAccessibility.h"
#include "backends/fake/FakeScreens.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"

namespace tarvolen {
namespace {

using fake::FakeElement;

class TextNodeCollectorTest : public ::testing::Test {
 protected:
  // The default cap and budget are far above what the small trees here need, so a test that passes
  // neither sees the whole walk.
  std::vector<AXNode> collect(int maxNodes = 20000, double budget = 0.8) {
    return collector.collectTextNodes(kPid, maxNodes, budget);
  }
  // The pointer leads into `nodes`, so that vector has to outlive it. Null means that the element
  // gave no node.
  static const AXNode* nodeOf(const std::vector<AXNode>& nodes, FakeElement& e) {
    for (auto& n : nodes)
      if (n.element == e.handle()) return &n;
    return nullptr;
  }
  // Keeps the order of the walk. A node that has a value but no label appears as an empty string.
  static std::vector<std::string> titles(const std::vector<AXNode>& nodes) {
    std::vector<std::string> out;
    for (auto& n : nodes) out.push_back(n.labels.empty() ? "" : n.labels.front());
    return out;
  }

  static constexpr ProcessID kPid = 42;
  // An element needs a frame to give a node, so the tests about order hand out this one. It lies
  // outside the second windows at x = 900, yet their children still give nodes: position does not
  // filter.
  static constexpr Rect kBox{1, 1, 10, 10};
  // Later members are built from earlier ones, the collector last, so the order of declaration
  // matters.
  fake::ManualRuntime rt;
  fake::FakeAccessibility ax{rt.clock()};
  fake::FakeWorkspace workspace;
  AccessibilityEnablement enablement{ax, workspace};
  TextNodeCollector collector{ax, rt.clock(), enablement};
  FakeElement& app = ax.addApplication(kPid);
  Rect windowFrame{0, 0, 800, 600};
  FakeElement& window = app.addWindow(windowFrame);
};

TEST(TextNodeCollectorDisplays, TextPastTheDisplaysEdgeIsOffScreen) {
  // A 1000 × 800 display with a 600 × 400 one to its right, level with its top (bottom-left space);
  // the window reaches 200 points past the right display's edge.
  fake::ManualRuntime rt;
  fake::FakeAccessibility ax{rt.clock()};
  fake::FakeWorkspace workspace;
  AccessibilityEnablement enablement{ax, workspace};
  fake::FakeScreens screens;
  // In the top-left space the right display starts at y = 800 - (400 + 400) = 0 and covers x 1000
  // to 1600, y 0 to 400.
  screens.list = {{1, Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 800), 1},
                  {2, Rect(1000, 400, 600, 400), Rect(1000, 400, 600, 400), 1}};
  auto& window = ax.addApplication(7).addWindow(Rect(1200, 100, 600, 200));
  auto& text = window.add("AXTextArea").value("Çay İstanbul çay").frame(Rect(1210, 120, 580, 20));
  // Each character is 30 points wide. The last "çay" starts at character 13, so at 1210 + 13 × 30
  // = 1600, exactly the display's edge. Counted in UTF-8 bytes it would start at 15, because "Ç"
  // and "İ" take two each.
  text.boundsForRange([](AXRange r) -> AXValue {
    return Rect(1210 + static_cast<double>(r.location) * 30, 120, 90, 20);
  });
  // Inside the window but past the display's edge: it still becomes a node, and the matcher marks
  // it as off screen.
  auto& beyond = window.add("AXStaticText").title("çay").frame(Rect(1650, 150, 100, 20));

  auto nodes = TextNodeCollector(ax, rt.clock(), enablement, &screens).collectTextNodes(7, 100, 1);
  ASSERT_EQ(nodes.size(), 2u);
  // The window covers x 1200 to 1800 and the display ends at 1600, which leaves a width of 400.
  // The clip is cut to the displays, while windowFrame keeps the full size.
  EXPECT_EQ(nodes[0].clip, Rect(1200, 100, 400, 200));
  EXPECT_EQ(nodes[0].windowFrame, Rect(1200, 100, 600, 200));

  auto hits = matchTextNodes(ax, foldQuery("çay"), nodes);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].rect, Rect(1210, 120, 90, 20));  // "Çay" at 1210…1300: on screen
  EXPECT_FALSE(hits[0].isOffscreen);
  EXPECT_EQ(hits[1].rect, Rect(1600, 120, 90, 20));  // the last "çay", wholly past 1600
  EXPECT_TRUE(hits[1].isOffscreen);
  EXPECT_EQ(hits[2].element, beyond.handle());
  EXPECT_TRUE(hits[2].isOffscreen);
}

TEST_F(TextNodeCollectorTest, WhatTheApplicationDoesNotShowIsOffScreenWithEverythingInside) {
  // A web scroll box is no scroll area: only the hidden state tells its scrolled-away rows apart.
  auto& box = window.add("AXGroup").frame(Rect(10, 10, 300, 80));
  auto& shown = box.add("AXStaticText").value("satır bir").frame(Rect(10, 10, 300, 30));
  auto& hidden = box.add("AXGroup").value("satır dört").frame(Rect(10, 130, 300, 30));
  hidden.set(kAXHiddenAttribute, true);
  // It has no hidden state of its own and its frame lies over the visible box, so only the state
  // of its parent can mark it as off screen.
  auto& inside = hidden.add("AXStaticText").value("satır beş").frame(Rect(10, 40, 300, 30));
  shown.set(kAXHiddenAttribute, false);
  // A list row scrolled out of view has a size but no place, and is counted all the same; without
  // a size, or not hidden, such an element is no node.
  auto& row = box.add("AXCell").value("satır altı").set(kAXHiddenAttribute, true);
  row.unset(kAXPositionAttribute).set(kAXSizeAttribute, Size{300, 30});
  box.add("AXCell").value("satır yedi").set(kAXSizeAttribute, Size{300, 30});
  box.add("AXMenuItem").value("satır sekiz").set(kAXHiddenAttribute, true);
  auto nodes = collect();
  // The nodes are the visible row, the hidden group, the cell without a place and the text inside
  // the group. The box itself has no text, and the last two children fail on the missing place or
  // size. The text inside the group comes last because the walk goes level by level.
  ASSERT_EQ(nodes.size(), 4u);
  auto hits = matchTextNodes(ax, foldQuery("satır"), nodes);
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[2].element, row.handle());
  EXPECT_EQ(hits[0].element, shown.handle());
  EXPECT_FALSE(hits[0].isOffscreen);
  // Boxed over the visible row, yet not shown: off screen, never a precise box.
  for (int i : {1, 2, 3}) {
    EXPECT_TRUE(hits[i].isOffscreen);
    EXPECT_FALSE(hits[i].isPrecise);
  }
  EXPECT_EQ(hits[3].element, inside.handle());
  // Exact bounds are requested for the visible hit alone; the three hidden ones cost no further
  // request.
  EXPECT_EQ(ax.readCount("AXBoundsForRange"), 1u);
}

TEST_F(TextNodeCollectorTest, AnElementWithoutAPlaceHidesNothingInsideIt) {
  // A GTK 3 list scrolled down: its viewport reports neither a place nor the showing state, the
  // rows inside it do.
  auto& pane = window.add("AXScrollArea").frame(Rect(10, 100, 300, 200));
  // Hidden but without a position. Unlike a hidden element with a full frame, it must not pass its
  // state on, or the visible row below would count as off screen.
  auto& viewport = pane.add("AXGroup").set(kAXHiddenAttribute, true);
  viewport.unset(kAXPositionAttribute).set(kAXSizeAttribute, Size{300, 200});
  auto& list = viewport.add("AXList").frame(Rect(10, -1500, 300, 2300));
  auto& shown = list.add("AXStaticText").value("Öğe 80 Ardıç").frame(Rect(12, 280, 290, 19));
  // This row is hidden itself, so it is off screen whatever its ancestors report.
  auto& away = list.add("AXStaticText").value("Öğe 1 Ardıç").set(kAXHiddenAttribute, true);
  away.unset(kAXPositionAttribute).set(kAXSizeAttribute, Size{290, 19});
  auto nodes = collect();
  ASSERT_NE(nodeOf(nodes, shown), nullptr);
  // The clip comes from the scroll area two levels above the list's rows' parent chain, not from
  // the viewport or the list, whose own frame runs from -1500 to 800.
  EXPECT_EQ(nodeOf(nodes, shown)->clip, Rect(10, 100, 300, 200));
  auto hits = matchTextNodes(ax, foldQuery("ardıç"), nodes);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].element, shown.handle());
  EXPECT_FALSE(hits[0].isOffscreen);
  EXPECT_TRUE(hits[1].isOffscreen);
}

TEST(TextNodeCollectorDisplays, DisplayBoundsSpanEveryDisplayInTheTopLeftSpace) {
  // Without displays there is no value at all, rather than an empty rectangle that would put
  // everything off screen.
  EXPECT_EQ(displayBounds({}), std::nullopt);
  // The first display's height turns the axis over: the second one's top is at 800 + 300 = 1100,
  // so it starts at y = 800 - 1100 = -300. Together they span x -500 to 1000 and y -300 to 800.
  std::vector<ScreenDescription> screens = {
      {1, Rect(0, 0, 1000, 800), {}, 1},
      {2, Rect(-500, 800, 500, 300), {}, 1},  // above and left of the first
  };
  EXPECT_EQ(displayBounds(screens), Rect(-500, -300, 1500, 1100));
}

TEST_F(TextNodeCollectorTest, KeepsOnlyNonEmptyTextAndNeverAPasswordFieldsValue) {
  // An empty optional leaves the attribute unset, while "" sets it to an empty text; neither may
  // add a value or a label.
  struct Case {
    const char* name;
    const char* role;
    std::optional<AXValue> value, title, description, subrole;
    std::optional<std::string> expectedValue;
    std::vector<std::string> expectedLabels;
    bool expectNode;
  };
  // Only text counts: the number 1 and the Point are dropped without losing the element's other
  // texts. A password field keeps its label but not its value, so the one that has nothing else
  // gives no node.
  const std::vector<Case> cases = {
      {"all empty", "AXStaticText", "", "", "", {}, {}, {}, false},
      {"empty value, title", "AXTextField", "", "Ad", {}, {}, {}, {"Ad"}, true},
      {"empty title, description", "AXButton", {}, "", "Kapat", {}, {}, {"Kapat"}, true},
      {"title before description",
       "AXButton",
       {},
       "Kaydet",
       "Belgeyi kaydeder",
       {},
       {},
       {"Kaydet", "Belgeyi kaydeder"},
       true},
      {"value and title", "AXTextField", "Merhaba", "Ad", {}, {}, "Merhaba", {"Ad"}, true},
      {"number value", "AXCheckBox", 1, "Otomatik", {}, {}, {}, {"Otomatik"}, true},
      {"wrong-typed title", "AXStaticText", "metin", Point{1, 2}, {}, {}, "metin", {}, true},
      {"secure role", "AXSecureTextField", "hunter2secret", "Parola", {}, {}, {}, {"Parola"}, true},
      {"secure subrole",
       "AXTextField",
       "hunter2secret",
       {},
       {},
       "AXSecureTextField",
       {},
       {},
       false},
  };
  std::vector<FakeElement*> elements;
  for (auto& c : cases) {
    auto& e = window.add(c.role).frame(Rect(10, 10, 100, 20));
    if (c.value) e.value(*c.value);
    if (c.title) e.set("AXTitle", *c.title);
    if (c.description) e.set("AXDescription", *c.description);
    if (c.subrole) e.set("AXSubrole", *c.subrole);
    // Children of text-less elements are still visited.
    e.add("AXStaticText").title(std::string("child of ") + c.name).frame(Rect(10, 10, 50, 10));
    elements.push_back(&e);
  }
  // One walk covers all the cases, since their elements share the window.
  auto nodes = collect();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto* node = nodeOf(nodes, *elements[i]);
    ASSERT_EQ(node != nullptr, cases[i].expectNode);
    if (node) {
      EXPECT_EQ(node->value, cases[i].expectedValue);
      EXPECT_EQ(node->labels, cases[i].expectedLabels);
      EXPECT_EQ(node->pid, kPid);
      EXPECT_EQ(node->frame, Rect(10, 10, 100, 20));
    }
    EXPECT_NE(nodeOf(nodes, *elements[i]->children().front()), nullptr);
  }
  // Goes over all nodes, so the password's value may not turn up on a child either.
  for (auto& n : nodes) EXPECT_NE(n.value, std::optional<std::string>("hunter2secret"));
}

TEST_F(TextNodeCollectorTest, ElementWithoutFrameGivesNoNodeButItsChildrenAreWalked) {
  auto& noSize = window.add("AXGroup").title("başlık");
  noSize.set("AXPosition", Point{5, 5});
  // The frame is complete at first; then the size is overwritten with a Point, which counts as no
  // size.
  auto& wrongType = window.add("AXGroup").title("başlık").frame(Rect(0, 0, 10, 10));
  wrongType.set("AXSize", Point{3, 3});
  auto& child = noSize.add("AXStaticText").value("iç").frame(Rect(5, 5, 10, 10));
  auto nodes = collect();
  EXPECT_EQ(nodeOf(nodes, noSize), nullptr);
  EXPECT_EQ(nodeOf(nodes, wrongType), nullptr);
  EXPECT_NE(nodeOf(nodes, child), nullptr);
}

TEST_F(TextNodeCollectorTest, ScrollAreasClipTheirDescendantsOnly) {
  window.title("Belge");
  auto& outer = window.add("AXScrollArea").title("dış").frame(Rect(100, 100, 400, 300));
  auto& inOuter = outer.add("AXStaticText").value("a").frame(Rect(120, 120, 50, 20));
  // Covers x 300 to 700 and y 50 to 250. Cut with the outer area, x 100 to 500 and y 100 to 400,
  // this leaves x 300 to 500 and y 100 to 250. The text inside it starts at y = 260, below that
  // clip, and is still collected.
  auto& inner = outer.add("AXScrollArea").frame(Rect(300, 50, 400, 200));
  auto& inInner = inner.add("AXStaticText").value("b").frame(Rect(310, 260, 50, 20));
  auto& away = outer.add("AXScrollArea").frame(Rect(2000, 2000, 100, 100));
  auto& hidden = away.add("AXGroup").add("AXStaticText").value("c").frame(Rect(2010, 2010, 5, 5));
  // A frame-less scroll area clips nothing.
  auto& noFrame = window.add("AXScrollArea");
  auto& inNoFrame = noFrame.add("AXStaticText").value("d").frame(Rect(1, 1, 5, 5));

  auto nodes = collect();
  ASSERT_NE(nodeOf(nodes, window), nullptr);
  EXPECT_EQ(nodeOf(nodes, window)->clip, windowFrame);
  // A scroll area's own clip is the one around it; its frame applies only from its children on.
  EXPECT_EQ(nodeOf(nodes, outer)->clip, windowFrame);
  EXPECT_EQ(nodeOf(nodes, inOuter)->clip, Rect(100, 100, 400, 300));
  EXPECT_EQ(nodeOf(nodes, inInner)->clip, Rect(300, 100, 200, 150));
  // Areas that do not overlap give a zero rectangle, not a null one, and the plain group in
  // between passes it down unchanged.
  const Rect& hiddenClip = nodeOf(nodes, hidden)->clip;
  EXPECT_FALSE(hiddenClip.isNull());
  EXPECT_EQ(hiddenClip, Rect::zero());
  EXPECT_EQ(nodeOf(nodes, inNoFrame)->clip, windowFrame);
  for (auto& n : nodes) EXPECT_EQ(n.windowFrame, windowFrame);
}

TEST_F(TextNodeCollectorTest, WalksBreadthFirstAndStopsAtTheElementCap) {
  window.title("W");
  auto& a = window.add("AXGroup");  // no text: costs an entry, gives no node
  auto& b = window.add("AXStaticText").title("b").frame(kBox);
  a.add("AXStaticText").title("a1").frame(kBox);
  b.add("AXStaticText").title("b1").frame(kBox);
  b.add("AXStaticText").title("b2").frame(kBox);
  auto& second = app.addWindow(Rect(900, 0, 100, 100)).title("W2");
  second.add("AXStaticText").title("c1").frame(kBox);

  EXPECT_EQ(titles(collect()), (std::vector<std::string>{"W", "W2", "b", "c1", "a1", "b1", "b2"}));
  // The four entries are W, W2, the group without text and b, so only three titles come back.
  EXPECT_EQ(titles(collect(4)), (std::vector<std::string>{"W", "W2", "b"}));
  EXPECT_TRUE(collect(0).empty());
}

TEST_F(TextNodeCollectorTest, WalksPageContentFirstAndBarsLastEachBreadthFirst) {
  window.title("W");
  window.add("AXToolbar").title("T").frame(kBox).add("AXButton").title("t1").frame(kBox);
  window.add("AXMenuBar").title("M").frame(kBox).add("AXMenuItem").title("m1").frame(kBox);
  auto& page = window.add("AXGroup").title("G").frame(kBox).add("AXWebArea").title("Sayfa");
  page.frame(kBox).add("AXGroup").title("p1").frame(kBox).add("AXStaticText").title("s1");
  page.children().front()->children().front()->frame(kBox);
  // A page's own toolbar is page content.
  page.add("AXToolbar").title("pt").frame(kBox).add("AXButton").title("pt1").frame(kBox);
  auto& second = app.addWindow(Rect(900, 0, 100, 100)).title("W2");
  second.add("AXStaticText").title("c1").frame(kBox);
  // A background tab's page is not shown: no priority.
  auto& background = second.add("AXWebArea").title("Arka").frame(kBox);
  background.set(kAXHiddenAttribute, true).add("AXStaticText").title("a1").frame(kBox);

  // The bars are read in their turn, but their children wait until the end. When "Sayfa" is read,
  // "a1" is already waiting; "p1", "pt", "s1" and "pt1" still go before it because they belong to
  // a shown page. "Sayfa" itself gets no head start, as its role is known only once it has been
  // read.
  const std::vector<std::string> all = {"W",  "W2", "T",  "M",   "G",  "c1", "Arka", "Sayfa",
                                        "p1", "pt", "s1", "pt1", "a1", "t1", "m1"};
  EXPECT_EQ(titles(collect()), all);
  // The cap counts entries of every lane.
  EXPECT_EQ(titles(collect(9)), std::vector<std::string>(all.begin(), all.begin() + 9));
}

TEST_F(TextNodeCollectorTest, PageTextBehindManyBrowserControlsIsReachedWithinTheBudget) {
  // A browser window: toolbars of buttons and a tab strip beside the page, which lies deeper than
  // most of them. Walked plainly breadth first, 40 elements come before the page's text.
  auto& toolbar = window.add("AXToolbar").frame(kBox);
  for (int i = 0; i < 25; ++i) toolbar.add("AXButton").title("düğme").frame(kBox);
  auto& tabs = window.add("AXTabGroup").frame(kBox);
  for (int i = 0; i < 10; ++i) tabs.add("AXRadioButton").title("sekme").frame(kBox);
  auto& page = window.add("AXGroup").add("AXGroup").add("AXWebArea").frame(kBox);
  for (int i = 0; i < 5; ++i)
    page.add("AXGroup")
        .frame(kBox)
        .add("AXStaticText")
        .value("Çekirdek ağacı")
        .frame(Rect(10, 100 + 30 * i, 200, 20));
  // The 26 requests are the window and its three children (4), the ten tabs and the inner group
  // (11), the page (1), its five groups (5) and their texts (5). The 25 toolbar buttons wait
  // behind them.
  ax.setRequestCost(0.01);

  // Time for 30 element requests: the page's text is done after 26, the tab strip included.
  auto nodes = collect(20000, 0.3);
  auto hits = matchTextNodes(ax, foldQuery("çekirdek"), nodes);
  // All five texts are there although the budget ends before the toolbar is done. With more time
  // the count is 40: buttons, tabs and texts; the containers have no text and give no nodes.
  EXPECT_EQ(hits.size(), 5u);
  // With time to spare nothing is left out.
  EXPECT_EQ(collect(20000, 10).size(), 25 + 10 + 5u);
}

TEST_F(TextNodeCollectorTest, StopsWhenTheBudgetIsSpent) {
  window.title("W");
  for (int i = 0; i < 5; ++i)
    window.add("AXStaticText").title(std::string("t").append(std::to_string(i))).frame(kBox);
  // The budget is checked before a request and does not cut one short: requests start at 0, 0.1
  // and 0.2 s, and the third ends at 0.3 s, past the limit of 0.25 s.
  ax.setRequestCost(0.1);
  // Window requests come before the budget; then three element requests fit into 0.25 s.
  EXPECT_EQ(titles(collect(20000, 0.25)), (std::vector<std::string>{"W", "t0", "t1"}));
  EXPECT_TRUE(collect(20000, 0).empty());
  EXPECT_GT(ax.readCount("AXWindows"), 0u);
}

TEST_F(TextNodeCollectorTest, AFailedElementRequestCutsItsSubtreeAndTimesOutQuickly) {
  auto& slow = window.add("AXGroup").title("yavaş").frame(kBox);
  // Only the value times out, but all attributes come in one request, so the title is lost too and
  // the children are never learned.
  slow.timeOut("AXValue");
  slow.add("AXStaticText").title("altında").frame(kBox);
  auto& broken = window.add("AXGroup").title("bozuk").frame(kBox);
  broken.failMultiple();
  broken.add("AXStaticText").title("altında").frame(kBox);
  auto& fine = window.add("AXStaticText").title("sağlam").frame(kBox);

  TimePoint start = rt.now();
  auto nodes = collect(20000, 10);
  EXPECT_EQ(titles(nodes), (std::vector<std::string>{"sağlam"}));
  EXPECT_NE(nodeOf(nodes, fine), nullptr);
  EXPECT_EQ(ax.messagingTimeout(app.handle()), 0.3);
  // One timeout of 0.3 s is all the time spent: the slow element is not asked again, and the walk
  // goes on to its siblings.
  EXPECT_NEAR(rt.now() - start, 0.3, 1e-9);
}

TEST(TextNodeCollector, UnreadableApplicationsAndWindowsGiveNothing) {
  // `arrange` changes a tree that is readable as built, just before it is collected. The first
  // case changes nothing and shows that the empty results come from the change.
  struct Case {
    const char* name;
    std::function<void(FakeElement& app, FakeElement& window)> arrange;
  };
  const std::vector<Case> cases = {
      {"readable", [](FakeElement&, FakeElement&) {}},
      {"windows fail", [](FakeElement& a, FakeElement&) { a.fail("AXWindows"); }},
      {"windows time out", [](FakeElement& a, FakeElement&) { a.timeOut("AXWindows"); }},
      {"windows of the wrong type", [](FakeElement& a, FakeElement&) { a.set("AXWindows", "x"); }},
      {"no windows", [](FakeElement& a, FakeElement&) { a.set("AXWindows", AXArray{}); }},
      {"minimized", [](FakeElement&, FakeElement& w) { w.minimized(true); }},
      {"position unreadable", [](FakeElement&, FakeElement& w) { w.fail("AXPosition"); }},
      {"size of the wrong type",
       [](FakeElement&, FakeElement& w) { w.set("AXSize", Rect(0, 0, 1, 1)); }},
      {"process gone", [](FakeElement& a, FakeElement&) { a.destroy(); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh fakes for each case keep one case's damage out of the next.
    fake::ManualRuntime rt;
    fake::FakeAccessibility ax(rt.clock());
    fake::FakeWorkspace workspace;
    AccessibilityEnablement enablement(ax, workspace);
    auto& app = ax.addApplication(7);
    auto& window = app.addWindow(Rect(0, 0, 800, 600)).title("W");
    window.add("AXStaticText").value("metin").frame(Rect(1, 1, 5, 5));
    c.arrange(app, window);
    auto nodes = TextNodeCollector(ax, rt.clock(), enablement).collectTextNodes(7, 20000, 0.8);
    // The two nodes of the readable case are the window's title and the text inside it.
    EXPECT_EQ(nodes.size(), std::string(c.name) == "readable" ? 2u : 0u);
  }
}

TEST_F(TextNodeCollectorTest, MinimizedWindowIsSkippedButOtherWindowsAreNot) {
  window.minimized(true).title("gizli");
  app.addWindow(Rect(0, 0, 100, 100)).minimized(false).title("açık");
  // The number 1 is not the boolean true, so this window does not count as minimized.
  app.addWindow(Rect(0, 0, 100, 100)).title("sayısal").set("AXMinimized", 1);
  EXPECT_EQ(titles(collect()), (std::vector<std::string>{"açık", "sayısal"}));
}

TEST_F(TextNodeCollectorTest, EnablesTheApplicationBeforeReadingIt) {
  collect();
  auto manual = ax.writesOf("AXManualAccessibility");
  ASSERT_EQ(manual.size(), 1u);
  EXPECT_EQ(manual[0].element, app.handle());
  EXPECT_EQ(manual[0].value, AXValue(true));
  ASSERT_FALSE(ax.reads().empty());
  // Reads and writes share one sequence of numbers, which lets the test compare them: the enabling
  // write comes before the very first read.
  EXPECT_LT(manual[0].seq, ax.reads().front().seq);
  // One request per element, asking for everything the node needs.
  std::size_t multi = 0;
  // Requests for a single attribute are passed over. The window has no children, so exactly one
  // element request remains.
  for (auto& r : ax.reads())
    if (r.attributes.size() > 1) {
      ++multi;
      EXPECT_EQ(r.attributes, TextNodeCollector::nodeAttributes());
    }
  EXPECT_EQ(multi, 1u);
}

}  // namespace
}  // namespace tarvolen
