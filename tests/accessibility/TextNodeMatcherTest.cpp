#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accessibility/AccessibilityEnablement.h"
#include "accessibility/TextNodeCollector.h"
#include "accessibility/TextNodeMatcher.h"
#include "backends/fake/FakeAccessibility.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "search/FindController.h"

namespace tarvolen {
namespace {

using fake::FakeElement;

class TextNodeMatcherTest : public ::testing::Test {
 protected:
  // A visible node of a new element, or one with the given clip.
  AXNode node(FakeElement& e, std::optional<std::string> value,
              std::vector<std::string> labels = {}, Rect clip = Rect(0, 0, 1000, 1000)) {
    return AXNode{e.handle(), 42, std::move(value), std::move(labels), kFrame, clip, kWindow};
  }
  FakeElement& element() { return window.add("AXTextField"); }
  std::vector<Match> match(const std::string& query, const std::vector<AXNode>& nodes) {
    return matchTextNodes(ax, foldQuery(query), nodes);
  }
  // Precise boxes that tell the ranges apart, left of the frame: x is the UTF-16 location.
  static AXValue boxAt(AXRange r) {
    return Rect(static_cast<double>(r.location), 20, static_cast<double>(r.length) * 5, 12);
  }
  // Word boxes inside the frame, from x0 on.
  static FakeElement::BoundsHandler inFrame(double x0) {
    return [x0](AXRange r) -> AXValue {
      return Rect(x0 + static_cast<double>(r.location) * 5, 20, static_cast<double>(r.length) * 5,
                  12);
    };
  }

  static constexpr Rect kFrame{10, 15, 300, 30};
  static constexpr Rect kWindow{0, 0, 1000, 1000};
  fake::ManualRuntime rt;
  fake::FakeAccessibility ax{rt.clock()};
  FakeElement& window = ax.addApplication(42).addWindow(kWindow);
};

TEST_F(TextNodeMatcherTest, BoxesEachOccurrenceWithTheReportedBounds) {
  auto& answering = element().boundsForRange(boxAt);
  auto& silent = element();
  auto hits = match("kedi", {node(answering, "Kedi ve kedi"), node(silent, "kedi kedi")});

  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].rect, Rect(0, 20, 20, 12));
  EXPECT_EQ(hits[1].rect, Rect(8, 20, 20, 12));
  EXPECT_TRUE(hits[0].isPrecise && hits[1].isPrecise);
  // Both unanswered occurrences get the frame; only one of the identical boxes is kept.
  EXPECT_EQ(hits[2].rect, kFrame);
  EXPECT_FALSE(hits[2].isPrecise);
  EXPECT_EQ(hits[2].textRange, std::nullopt);
  for (auto& h : hits) {
    EXPECT_EQ(h.source, Match::Source::accessibility);
    EXPECT_EQ(h.pid, 42);
    EXPECT_EQ(h.windowFrame, kWindow);
    EXPECT_FALSE(h.isOffscreen);
  }
  EXPECT_EQ(hits[0].element, answering.handle());
  EXPECT_EQ(hits[2].element, silent.handle());
  EXPECT_EQ(ax.readCount("AXBoundsForRange"), 4u);
}

TEST_F(TextNodeMatcherTest, SendsRangesInUtf16UnitsOfTheValue) {
  auto& e = element().boundsForRange(boxAt);
  // Two characters outside the Basic Multilingual Plane, one decomposed é (two code points).
  auto hits = match("çay", {node(e, "😀𝔸 e\u0301 Çay")});
  ASSERT_EQ(ax.reads().size(), 1u);
  EXPECT_EQ(ax.reads()[0].parameter, AXValue(AXRange{8, 3}));
  EXPECT_EQ(ax.reads()[0].attributes, (std::vector<std::string>{"AXBoundsForRange"}));
  // The hit keeps the range, so that revealing it can select those characters.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].textRange, (AXRange{8, 3}));
}

TEST_F(TextNodeMatcherTest, BoxesAtMostFiftyOccurrencesOfOneValue) {
  auto& e = element().boundsForRange(boxAt);
  std::string value;
  for (int i = 0; i < 60; ++i) value += "ab ";
  auto hits = match("ab", {node(e, value)});
  EXPECT_EQ(hits.size(), 50u);
  EXPECT_EQ(ax.readCount("AXBoundsForRange"), 50u);
}

TEST_F(TextNodeMatcherTest, UnusableBoundsFallBackToTheFrame) {
  struct Case {
    const char* name;
    AXValue answer;
    bool precise;
  };
  const std::vector<Case> cases = {
      {"usable", Rect(40, 20, 1.5, 1.5), true},
      {"one point wide", Rect(40, 20, 1, 12), false},
      {"one point high", Rect(40, 20, 30, 1), false},
      {"wrong type", Point{40, 20}, false},
      {"error", AXError::cannotComplete, false},
      {"no value", AXError::noValue, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& e = element().boundsForRange([&](AXRange) { return c.answer; });
    auto hits = match("deniz", {node(e, "mavi deniz")});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].isPrecise, c.precise);
    EXPECT_EQ(hits[0].rect, c.precise ? *c.answer.rect() : kFrame);
    EXPECT_FALSE(hits[0].isOffscreen);
  }
}

TEST_F(TextNodeMatcherTest, ScrolledAwayNodesAreBoxedWithTheFrameWithoutARequest) {
  struct Case {
    const char* name;
    Rect clip;
    bool offscreen;
  };
  const std::vector<Case> cases = {
      {"1.5 points showing vertically", Rect(0, 43.5, 1000, 100), true},
      {"1.5 points showing horizontally", Rect(308.5, 0, 100, 1000), true},
      {"2 points showing vertically", Rect(0, 43, 1000, 100), false},
      {"clip elsewhere", Rect(500, 500, 10, 10), true},
      {"zero clip", Rect::zero(), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ax.clearRecords();
    // The word is centred in the strip that shows, (10, 43, 300, 2) in the visible case, and
    // sticks out of the frame so that the label's frame box does not enclose it.
    auto& e = element().boundsForRange([](AXRange) -> AXValue { return Rect(0, 43, 25, 2); });
    auto hits = match("deniz", {node(e, "deniz", {"Deniz kenarı"}, c.clip)});
    EXPECT_EQ(ax.readCount("AXBoundsForRange"), c.offscreen ? 0u : 1u);
    // Visible: a word box and the label's frame box. Scrolled away: both are the frame, kept once.
    ASSERT_EQ(hits.size(), c.offscreen ? 1u : 2u);
    for (auto& h : hits) EXPECT_EQ(h.isOffscreen, c.offscreen);
    EXPECT_EQ(hits.back().rect, kFrame);
  }
}

TEST_F(TextNodeMatcherTest, LabelsGiveOneFrameHitUnlessTheyRepeatTheValue) {
  auto& same = element().boundsForRange(inFrame(100));
  auto& other = element().boundsForRange(inFrame(200));
  auto& labelled = element();
  auto hits = match("ara", {node(same, "Ara", {"Ara"}), node(other, "Ara", {"Arama, ara, ara"}),
                            node(labelled, std::nullopt, {"Yok", "ara"})});
  // `same`: the value only. `other`: the value and one label hit. `labelled`: one label hit, the
  // same frame box as the one before, so dropped.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].element, same.handle());
  EXPECT_TRUE(hits[0].isPrecise);
  EXPECT_EQ(hits[1].element, other.handle());
  EXPECT_TRUE(hits[1].isPrecise);
  // The label's frame hit encloses the word boxes and goes.
  EXPECT_EQ(ax.readCount("AXBoundsForRange"), 2u);

  auto labelOnly = match("ara", {node(labelled, std::nullopt, {"ara ara", "Ara"})});
  ASSERT_EQ(labelOnly.size(), 1u);
  EXPECT_EQ(labelOnly[0].rect, kFrame);
  EXPECT_FALSE(labelOnly[0].isPrecise);
}

TEST_F(TextNodeMatcherTest, EveryHitNamesTheCharactersItStandsFor) {
  // Precise boxes, a scrolled-away node and a label: each hit keeps its own occurrence, so a report
  // can show it even after an earlier one is dropped.
  auto& answering = element().boundsForRange(boxAt);
  auto& hidden = element();
  auto& labelled = element();
  AXNode label = node(labelled, std::nullopt, {"Yok", "iki ÇAY"});
  label.frame = Rect(10, 300, 100, 20);
  auto hits = match("çay", {node(answering, "Çay, bir çay"),
                            node(hidden, "x çay", {}, Rect(2000, 2000, 10, 10)), label});
  ASSERT_EQ(hits.size(), 4u);
  using Occurrence = Match::Occurrence;
  EXPECT_EQ(hits[0].occurrence, (Occurrence{0, {0, 4}}));
  EXPECT_EQ(hits[1].occurrence, (Occurrence{0, {10, 14}}));  // after "Çay, bir " (9 bytes + Ç)
  EXPECT_EQ(hits[2].occurrence, (Occurrence{0, {2, 6}}));
  EXPECT_EQ(hits[3].occurrence, (Occurrence{2, {4, 8}}));  // the second label
}

TEST_F(TextNodeMatcherTest, ABoxNotBelowTheFirstLineForALaterLineIsNotTrusted) {
  // Lines 20 points apart from y = 20; Qt 5 answers with every character on the first line.
  const std::string text = "Çay bir\nçay iki\nüç çay";
  // Each line is 8 UTF-16 units, its break included.
  auto lineOf = [](AXRange r) { return static_cast<double>(r.location / 8); };
  struct Case {
    const char* name;
    std::function<double(AXRange)> y;
    bool laterLinesPrecise;
  } cases[] = {
      {"each line lower", [&](AXRange r) { return 20 + 20 * lineOf(r); }, true},
      {"all on the first line", [](AXRange) { return 20.0; }, false},
      {"later lines above the first", [&](AXRange r) { return 60 - 20 * lineOf(r); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& e = element().boundsForRange([&](AXRange r) -> AXValue {
      return Rect(20 + static_cast<double>(r.location % 8) * 8, c.y(r), 24, 14);
    });
    AXNode n = node(e, text);
    n.frame = Rect(10, 15, 300, 70);
    auto first = match("bir", {n});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].isPrecise);  // the first line needs no check
    for (const char* later : {"iki", "üç"}) {
      auto hits = match(later, {n});
      ASSERT_EQ(hits.size(), 1u) << later;
      EXPECT_EQ(hits[0].isPrecise, c.laterLinesPrecise) << later;
      if (!c.laterLinesPrecise) {
        EXPECT_EQ(hits[0].rect, n.frame) << later;
      }
    }
  }
  // One more request, for the text's first character, however many later hits there are.
  auto& counted = element().boundsForRange([](AXRange) -> AXValue { return Rect(1, 2, 30, 14); });
  const auto before = ax.readCount("AXBoundsForRange");
  match("çay", {node(counted, text)});
  EXPECT_EQ(ax.readCount("AXBoundsForRange") - before, 4u);
}

TEST_F(TextNodeMatcherTest, KeptFoldedTextsGiveTheHitsOfFoldingOnTheSpot) {
  struct Case {
    const char* query;
    std::string value;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {"file", "Open file, open FILE again; profile", {"File", "Files"}},
      {"istanbul", "İSTANBUL, Istanbul, ıstanbul ve istanbul", {"İstanbul'a git"}},
      {"ıslak", "ISLAK İSLAK ıslak", {}},
      {"kedi", "😀kedi 👩‍👩‍👧 KEDİ🇹🇷kedi", {"🐈 kedi"}},
      {"👩‍👩‍👧",
       "aile 👩‍👩‍👧 ve 👩‍👩‍👦 ve 👩‍👩‍👧",
       {}},
      {"café", "cafe\u0301 CAFÉ cafe café", {"Cafe\u0301"}},
      {"e", "e\u0301 e\u0323\u0302 ẹ e", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto& e = element().boundsForRange(boxAt);
    auto& frameOnly = element();
    std::vector<AXNode> plain = {node(e, c.value, c.labels),
                                 node(frameOnly, std::nullopt, c.labels, Rect(0, 500, 9, 9))};
    auto folded = plain;
    for (auto& n : folded) n.foldTexts();

    ax.clearRecords();
    auto expected = match(c.query, plain);
    std::vector<std::optional<AXValue>> expectedRanges;
    for (auto& r : ax.reads()) expectedRanges.push_back(r.parameter);
    ax.clearRecords();
    auto actual = match(c.query, folded);
    std::vector<std::optional<AXValue>> ranges;
    for (auto& r : ax.reads()) ranges.push_back(r.parameter);

    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(ranges, expectedRanges);
  }

  // The kept text is what is searched, so a pass does not fold the value again.
  auto kept = node(element().boundsForRange(boxAt), "kedi");
  kept.foldedValue = std::make_shared<const FoldedText>(foldText("köpek"));
  EXPECT_TRUE(match("kedi", {kept}).empty());
  EXPECT_EQ(match("kopek", {kept}).size(), 1u);
}

TEST_F(TextNodeMatcherTest, APreciseBoxOutsideTheVisiblePartIsScrolledAway) {
  // The frame (10, 15, 300, 30) shows from y = 25 on.
  const Rect clip(0, 25, 1000, 1000);
  struct Case {
    const char* name;
    Rect answer;
    bool offscreen;
  };
  const std::vector<Case> cases = {
      {"inside", Rect(40, 30, 30, 12), false},
      {"centre on the visible top edge", Rect(40, 19, 30, 12), false},
      {"half above the visible part", Rect(40, 18, 30, 12), true},
      {"far below, as a long text reports its hidden lines", Rect(40, 2673, 30, 12), true},
      {"right of the frame", Rect(320, 30, 30, 12), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& e = element().boundsForRange([&](AXRange) -> AXValue { return c.answer; });
    auto hits = match("deniz", {node(e, "mavi deniz", {}, clip)});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].rect, c.answer);
    EXPECT_TRUE(hits[0].isPrecise);
    EXPECT_EQ(hits[0].isOffscreen, c.offscreen);
  }
}

// A long text view inside a scroll area, scrolled to the top, in the frontmost window; a window
// of another application lies behind it.
TEST(TextNodeMatcherScrolledText, AHiddenLineOfAVisibleTextStaysAsAScrolledAwayHit) {
  const Rect front(0, 0, 800, 600);
  const Rect behind(0, 0, 1600, 4000);
  fake::ManualRuntime rt;
  fake::FakeAccessibility ax{rt.clock()};
  fake::FakeWorkspace workspace;
  AccessibilityEnablement enablement{ax, workspace};
  TextNodeCollector collector{ax, rt.clock(), enablement};

  std::string text = "ilk satır: deniz\n";
  for (int line = 2; line < 150; ++line) text += "satır\n";
  text += "son satır: deniz";
  auto& window = ax.addApplication(42).addWindow(front);
  auto& view = window.add("AXScrollArea").frame(Rect(0, 40, 800, 560));
  view.add("AXTextArea")
      .value(text)
      .frame(Rect(0, 40, 800, 3000))
      .boundsForRange([](AXRange r) -> AXValue {
        // The first line at the top of the view, the last one where the scrolled text puts it.
        return Rect(100, r.location < 20 ? 45 : 2673, 40, 18);
      });

  auto nodes = collector.collectTextNodes(42, 100, 1);
  ASSERT_EQ(nodes.size(), 1u);
  ASSERT_TRUE(nodes[0].foldedValue);
  EXPECT_EQ(*nodes[0].foldedValue, foldText(text));

  auto hits = matchTextNodes(ax, foldQuery("deniz"), nodes);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_FALSE(hits[0].isOffscreen);
  EXPECT_EQ(hits[1].rect, Rect(100, 2673, 40, 18));
  EXPECT_TRUE(hits[1].isOffscreen);
  EXPECT_TRUE(hits[1].isPrecise);

  auto kept = FindController::dropHiddenHits(hits, {{42, front}, {7, behind}});
  EXPECT_EQ(kept, hits);
  // Behind another application's window, scrolled-away text is not listed.
  EXPECT_TRUE(FindController::dropHiddenHits({hits[1]}, {{7, behind}, {42, front}}).empty());
}

Match boxed(Rect r, bool offscreen = false, int tag = 0) {
  Match m;
  m.rect = r;
  m.isOffscreen = offscreen;
  m.pid = tag;
  return m;
}

TEST(RemoveDuplicateMatches, KeepsTheFirstOfIdenticalBoxesAndDropsEnclosingOnes) {
  Rect frame(0, 0, 100, 20);
  Rect word(10, 2, 30, 16);
  Rect inner(12, 4, 5, 5);
  std::vector<Match> hits = {
      boxed(frame, false, 1),
      boxed(Rect(500, 0, 10, 10), false, 2),
      boxed(Rect(500, 0, 10, 10), true, 3),  // same rectangle: a duplicate whatever its flags
      boxed(word, false, 4),
      boxed(inner, false, 5),
      boxed(Rect(200, 0, 100, 20), true, 6),
      boxed(Rect(210, 2, 30, 16), false, 7),
      // Rows scrolled out of a list: no place, so neither the same nor inside another.
      boxed(Rect::zero(), true, 8),
      boxed(Rect::zero(), true, 9),
      boxed(Rect(0, 0, 100, 0), true, 10),
      boxed(Rect(-5, -5, 50, 50), true, 11),
  };
  auto kept = removeDuplicateMatches(hits);
  std::vector<int> tags;
  for (auto& m : kept) tags.push_back(*m.pid);
  // 1 and 4 both enclose something in the complete list, so both go even though 4 is dropped too;
  // 6 encloses 7 but their off-screen states differ.
  EXPECT_EQ(tags, (std::vector<int>{2, 5, 6, 7, 8, 9, 10, 11}));
}

// The rule as stated: exact duplicates first, then every pair of the remaining hits.
std::vector<Match> allPairsReference(const std::vector<Match>& hits) {
  auto same = [](const Rect& a, const Rect& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
  };
  auto placeless = [](const Match& m) { return m.isOffscreen && m.rect.isEmpty(); };
  std::vector<Match> unique;
  for (auto& m : hits)
    if (placeless(m) || std::none_of(unique.begin(), unique.end(), [&](auto& u) {
          return !placeless(u) && same(u.rect, m.rect);
        }))
      unique.push_back(m);
  std::vector<Match> kept;
  for (auto& m : unique)
    if (placeless(m) || std::none_of(unique.begin(), unique.end(), [&](auto& o) {
          return &o != &m && !placeless(o) && !same(o.rect, m.rect) && m.rect.contains(o.rect) &&
                 o.isOffscreen == m.isOffscreen;
        }))
      kept.push_back(m);
  return kept;
}

TEST(RemoveDuplicateMatches, AgreesWithComparingEveryPair) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coord(-3, 12), extent(-4, 10), flag(0, 9);
  for (int round = 0; round < 50; ++round) {
    std::vector<Match> hits;
    for (int i = 0; i < 200; ++i) {
      int f = flag(rng);
      Rect r = f == 0 ? Rect::null() : Rect(coord(rng), coord(rng), extent(rng), extent(rng));
      if (f == 1) r.size.height = std::nan("");
      if (f == 3) r.origin.y = std::nan("");
      hits.push_back(boxed(r, f % 2 == 0, i));
    }
    auto expected = allPairsReference(hits);
    auto kept = removeDuplicateMatches(hits);
    ASSERT_EQ(kept.size(), expected.size()) << "round " << round;
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].pid, expected[i].pid);
  }
}

}  // namespace
}  // namespace tarvolen
