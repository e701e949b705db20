/*
 * Tests how an element is brought into view inside its scroll area, on a fake tree with a manual
 * clock, so that waits can be checked as exact times. The target is asked to scroll first, then
 * its ancestors up to the scroll area; after an accepted request the target's place is polled
 * until it is visible and at rest. If that fails, a value computed from the content height is
 * written to the scroll bar. The helpers for finding the area, testing visibility and measuring
 * the content are also tested on their own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accessibility/ScrollIntoView.h"
#include "backends/fake/FakeAccessibility.h"
#include "backends/fake/ManualRuntime.h"

namespace tarvolen {
namespace {

using fake::FakeElement;

// A scroll area 200 points high at y 100, holding a group that holds the target.
class ScrollIntoViewTest : public ::testing::Test {
 protected:
  void scroll() { scrollIntoView(ax, rt.clock(), target.handle()); }
  std::vector<std::string> actionTargets() {
    std::vector<std::string> out;
    for (auto& a : ax.actions()) {
      EXPECT_EQ(a.action, "AXScrollToVisible");
      out.push_back(a.element == target.handle()    ? "target"
                    : a.element == content.handle() ? "content"
                    : a.element == area.handle()    ? "area"
                                                    : "other");
    }
    return out;
  }
  // The scroll bar values written, in order; a write to any other element or attribute fails the
  // test.
  std::vector<double> barWrites() {
    std::vector<double> out;
    for (auto& w : ax.writes()) {
      EXPECT_EQ(w.element, bar.handle());
      EXPECT_EQ(w.attribute, "AXValue");
      if (auto* n = w.value.number()) out.push_back(*n);
    }
    return out;
  }

  fake::ManualRuntime rt;
  fake::FakeAccessibility ax{rt.clock()};
  // Each element is added to one declared above it, so the order has to stay. The area shows 100
  // to 300 and the content is 1000 high, which leaves 800 points to scroll; the target at 700
  // starts below the visible part.
  FakeElement& window = ax.addApplication(42).addWindow(Rect(0, 0, 800, 800));
  FakeElement& area =
      window.add("AXScrollArea").frame(Rect(0, 100, 400, 200)).contentSize(Size{400, 1000});
  FakeElement& bar = area.verticalScrollBar();
  FakeElement& content = area.add("AXGroup").frame(Rect(0, 100, 400, 1000));
  FakeElement& target = content.add("AXStaticText").value("hedef").frame(Rect(10, 700, 100, 20));
};

// The fake, with one element's place following a timeline that starts when it is asked to scroll:
// a GTK 3 tree view places the row on a later frame and then slides it in.
class MovingPlace final : public Accessibility {
 public:
  MovingPlace(fake::FakeAccessibility& ax, Clock& clock, FakeElement& target,
              std::vector<std::pair<double, double>> tops)
      : ax_(ax), clock_(clock), target_(target.handle()), tops_(std::move(tops)) {
    // With no position in the fake, the place can come only from the timeline in copyAttribute.
    target.unset(kAXPositionAttribute);
    // The handler keeps `this`, so this object has to stay in place while the element can be
    // asked. Only the first request starts the timeline; later ones do not restart it.
    target.action("AXScrollToVisible", AXError::success, [this](FakeElement&) {
      if (!askedAt_) askedAt_ = clock_.now();
    });
  }
  AXValue copyAttribute(const AXElement& e, const std::string& attribute) override {
    if (e != target_ || attribute != kAXPositionAttribute) return ax_.copyAttribute(e, attribute);
    std::optional<double> top;
    // The last entry whose time has come wins, so `tops` must be in order of time. With the "idle"
    // case below, 0.20 s after the request gives 181; before 0.176 s there is no place at all.
    for (auto [after, y] : tops_)
      if (askedAt_ && clock_.now() - *askedAt_ >= after) top = y;
    if (!top) return AXError::noValue;
    return Point{10, *top};
  }
  AXElement applicationElement(ProcessID pid) override { return ax_.applicationElement(pid); }
  std::optional<ProcessID> processID(const AXElement& e) override { return ax_.processID(e); }
  AXError setMessagingTimeout(const AXElement& e, double s) override {
    return ax_.setMessagingTimeout(e, s);
  }
  // Goes straight to the fake: a position read in a batch does not follow the timeline.
  std::vector<AXValue> copyAttributes(const AXElement& e,
                                      const std::vector<std::string>& attributes) override {
    return ax_.copyAttributes(e, attributes);
  }
  AXValue copyParameterizedAttribute(const AXElement& e, const std::string& attribute,
                                     const AXValue& parameter) override {
    return ax_.copyParameterizedAttribute(e, attribute, parameter);
  }
  AXError setAttribute(const AXElement& e, const std::string& attribute,
                       const AXValue& value) override {
    return ax_.setAttribute(e, attribute, value);
  }
  AXError performAction(const AXElement& e, const std::string& action) override {
    return ax_.performAction(e, action);
  }
  bool isProcessTrusted(bool prompt) override { return ax_.isProcessTrusted(prompt); }

 private:
  fake::FakeAccessibility& ax_;
  Clock& clock_;
  AXElement target_;
  std::vector<std::pair<double, double>> tops_;
  std::optional<TimePoint> askedAt_;
};

TEST_F(ScrollIntoViewTest, WaitsUntilARowPlacedOnALaterFrameHasStoppedMoving) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> tops;  // seconds after the request, top
    double returnsAfter;
  };
  const std::vector<Case> cases = {
      // As measured on GTK 3: no place for 0.18 s, then two frames of sliding.
      {"idle", {{0.176, 195}, {0.187, 181}, {0.209, 178}}, 0.30},
      {"loaded", {{0.45, 250}, {0.47, 178}}, 0.55},
  };
  // Polls are 0.05 s apart, and two in a row must find the row at the same place. "idle" gives 181
  // at 0.20, 178 at 0.25 and 178 again at 0.30; "loaded" reaches 178 at 0.50 and is confirmed at
  // 0.55, still within the twelve polls a request gets.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::ManualRuntime rt;
    fake::FakeAccessibility fake{rt.clock()};
    auto& window = fake.addApplication(42).addWindow(Rect(0, 0, 800, 800));
    auto& area = window.add("AXScrollArea").frame(Rect(0, 100, 400, 200));
    auto& row = area.add("AXCell").value("Kestane").set(kAXSizeAttribute, Size{300, 20});
    MovingPlace ax(fake, rt.clock(), row, c.tops);
    TimePoint start = rt.now();
    scrollIntoView(ax, rt.clock(), row.handle());
    EXPECT_NEAR(rt.now() - start, c.returnsAfter, 1e-9);
    EXPECT_EQ(fake.actions().size(), 1u);  // no climbing, no scroll bar
    EXPECT_EQ(ax.copyAttribute(row.handle(), kAXPositionAttribute), AXValue(Point{10, 178}));
  }
}

TEST_F(ScrollIntoViewTest, WithoutAScrollAreaWithinTwelveLevelsOnlyAsksOnce) {
  // With 11 groups between them the area is the twelfth ancestor and is found; with 12 it is the
  // thirteenth and is out of reach.
  for (int levels : {11, 12}) {
    SCOPED_TRACE(levels);
    FakeElement* parent = &window.add("AXScrollArea").frame(Rect(0, 0, 100, 100));
    for (int i = 0; i < levels; ++i) parent = &parent->add("AXGroup");
    auto& deep = parent->add("AXStaticText").frame(Rect(0, 500, 10, 10));
    auto found = enclosingScrollArea(ax, deep.handle());
    // The area is ancestor levels + 1.
    EXPECT_EQ(found.has_value(), levels == 11);

    ax.clearRecords();
    scrollIntoView(ax, rt.clock(), deep.handle());
    if (levels == 12) {
      ASSERT_EQ(ax.actions().size(), 1u);
      EXPECT_EQ(ax.actions()[0].element, deep.handle());
      EXPECT_EQ(ax.actions()[0].action, "AXScrollToVisible");
      EXPECT_TRUE(ax.writes().empty());
    }
  }
  // The element itself is never its own scroll area.
  EXPECT_EQ(enclosingScrollArea(ax, area.handle()), std::nullopt);
  EXPECT_EQ(enclosingScrollArea(ax, target.handle()), area.handle());
}

TEST_F(ScrollIntoViewTest, VisibilityComparesTheVerticalExtentWithOnePointOfTolerance) {
  struct Case {
    Rect frame;
    bool visible;
  };
  // The area spans 100 to 300, so with the tolerance a top of 99 and a bottom of 301 (281 + 20)
  // still pass. A width or height of 2 is too thin, 2.5 is enough.
  const std::vector<Case> cases = {
      {Rect(10, 99, 100, 20), true},   {Rect(10, 98.5, 100, 20), false},
      {Rect(10, 281, 100, 20), true},  {Rect(10, 281.5, 100, 20), false},
      {Rect(900, 150, 100, 20), true},  // horizontally outside: not considered
      {Rect(10, 150, 2, 20), false},   {Rect(10, 150, 100, 2), false},
      {Rect(10, 150, 2.5, 2.5), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame.origin.y << " " << c.frame.size.width);
    target.frame(c.frame);
    EXPECT_EQ(isVisibleInScrollArea(ax, target.handle(), area.handle()), c.visible);
  }
  // A target whose frame cannot be read counts as not visible.
  target.fail("AXSize");
  EXPECT_FALSE(isVisibleInScrollArea(ax, target.handle(), area.handle()));
}

TEST_F(ScrollIntoViewTest, AVisibleTargetIsLeftAlone) {
  target.frame(Rect(10, 99, 100, 20));
  scroll();
  EXPECT_TRUE(ax.actions().empty());
  EXPECT_TRUE(ax.writes().empty());
}

TEST_F(ScrollIntoViewTest, ClimbsToTheParentWhenTheTargetRefusesAndWatchesTheTarget) {
  // The target refuses; the group scrolls its content so that the target shows.
  content.action("AXScrollToVisible", AXError::success,
                 [&](FakeElement&) { target.frame(Rect(10, 150, 100, 20)); });
  // The target's refusal costs no waiting: the 0.10 s measured below is the two polls after the
  // group's request.
  TimePoint start = rt.now();
  scroll();
  EXPECT_EQ(actionTargets(), (std::vector<std::string>{"target", "content"}));
  EXPECT_TRUE(ax.writes().empty());
  // Shown at the first test, and at the same place at the second.
  EXPECT_NEAR(rt.now() - start, 0.10, 1e-9);
}

TEST_F(ScrollIntoViewTest, AThinTargetNeverCountsAsVisibleSoEveryStepIsTried) {
  target.frame(Rect(10, 700, 2, 20));
  for (auto* e : {&target, &content, &area}) e->action("AXScrollToVisible");
  TimePoint start = rt.now();
  scroll();
  EXPECT_EQ(actionTargets(), (std::vector<std::string>{"target", "content", "area"}));
  EXPECT_EQ(barWrites().size(), 2u);
  // Three accepted requests with twelve polls each take 1.80 s, and the two scroll bar writes 0.08
  // s each: 1.96 s in all.
  EXPECT_NEAR(rt.now() - start, 3 * 12 * 0.05 + 2 * 0.08, 1e-9);
}

TEST_F(ScrollIntoViewTest, ScrollBarValuePutsTheTargetAThirdOfTheWayDown) {
  struct Case {
    double value;
    double top;
    double expected;
  };
  // The value is (current value * 800 + distance from the area's top - 200 / 3) / 800, kept within
  // 0 to 1. A top of 300 at value 0 gives (200 - 66.67) / 800, about 0.167; a top of 120 gives a
  // negative result, hence 0.
  const std::vector<Case> cases = {
      {0.5, 700, 1.0},  // 400 + 600 - 66.67 over 800, clamped
      {0, 300, (200 - 200.0 / 3) / 800},
      {0, 120, 0.0},  // already near the top: clamped
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.top);
    ax.clearRecords();
    bar.value(c.value);
    // Two points wide: never visible, so the first write is the computed one.
    target.frame(Rect(10, c.top, 2, 20));
    scroll();
    auto writes = barWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_NEAR(writes[0], c.expected, 1e-9);
  }
}

TEST_F(ScrollIntoViewTest, MovingTheScrollBarStopsOnceTheTargetShows) {
  // Moves the target as real scrolling would: value 0 leaves it at 700, and 2/3 puts it at 166.67,
  // a third of the way down the area.
  bar.onWrite("AXValue", [&](FakeElement& b, const AXValue& v) {
    b.set("AXValue", v);
    target.frame(Rect(10, 100 + 600 - *v.number() * 800, 100, 20));
    return AXError::success;
  });
  scroll();
  ASSERT_EQ(barWrites().size(), 1u);
  EXPECT_TRUE(isVisibleInScrollArea(ax, target.handle(), area.handle()));
}

TEST_F(ScrollIntoViewTest, NothingToScrollOrNoScrollBarMeansNoWrite) {
  // Content as high as the area leaves a scrollable height of 0, which the computed value would be
  // divided by.
  area.contentSize(Size{400, 200});
  scroll();
  EXPECT_TRUE(ax.writes().empty());

  // Scrollable again, so that the unreadable scroll bar is the one reason left for not writing.
  area.contentSize(Size{400, 1000});
  area.fail("AXVerticalScrollBar");
  scroll();
  EXPECT_TRUE(ax.writes().empty());
}

TEST_F(ScrollIntoViewTest, ContentHeightFallsBackToTheSpreadOfTheChildren) {
  EXPECT_EQ(contentHeight(ax, area.handle()), 1000);
  area.fail("AXContentSize");
  // Starts above the group, so that the spread differs from the group's own height of 1000.
  area.add("AXStaticText").frame(Rect(0, 50, 10, 10));
  area.add("AXStaticText");  // no frame: left out
  // The scroll bar (no frame) and the group (100 to 1100) and the text (50 to 60).
  EXPECT_EQ(contentHeight(ax, area.handle()), 1050);

  auto& empty = window.add("AXScrollArea").frame(Rect(0, 0, 10, 10));
  // Without a single child frame there is no height to report, rather than a height of 0.
  empty.add("AXGroup");
  EXPECT_EQ(contentHeight(ax, empty.handle()), std::nullopt);
}

}  // namespace
}  // namespace tarvolen
