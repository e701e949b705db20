/*
 * Checks how matches become report lines. textAround cuts the shown text out of a longer one,
 * describeHits joins matches with the nodes, recognised lines and windows they came from, and
 * formatJSON writes one resulting HitLine. An accessibility hit finds its text through its
 * element, a recognised hit through its position on the display.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "app/HitReport.h"
#include "backends/fake/FakeTextRecognizer.h"

namespace tarvolen::app {
namespace {

// Stands in for a platform element and is equal by id, not by address. Handles from separate
// element(1) calls therefore compare equal, which lets a match find its node. The hash uses the
// same id, so equal elements hash alike.
struct TestRef final : AXElementRef {
  explicit TestRef(int id) : id(id) {}
  bool equals(const AXElementRef& other) const override {
    auto* o = dynamic_cast<const TestRef*>(&other);
    return o && o->id == id;
  }
  std::size_t hash() const override { return static_cast<std::size_t>(id); }
  int id;
};

AXElement element(int id) { return AXElement(std::make_shared<TestRef>(id)); }

// Sets no occurrence, so describeHits has to count the hits on an element to choose the text.
Match axHit(int id, Rect rect) {
  Match m;
  m.rect = rect;
  m.element = element(id);
  m.pid = 42;
  m.isPrecise = true;
  return m;
}

// The radius counts characters on each side, spaces included: with 4, "789 " stays before the
// target and " 012" after it. An ellipsis marks only a side where text of the same line was cut,
// and a carriage return does not show up in the result.
TEST(TextAround, StaysOnTheHitsLineAndMarksCuts) {
  struct Case {
    std::string text;
    std::string hit;
    std::size_t radius;
    std::string expected;
  } cases[] = {
      {"first line\nthe İstanbul line\nlast", "İstanbul", 40, "the İstanbul line"},
      {"0123456789 target 0123456789", "target", 4, "…789 target 012…"},
      {"target", "target", 4, "target"},
      // A base letter with a combining mark is one character of the four.
      {"ae\u0301bc target", "target", 4, "…e\u0301bc target"},
      {"a\r\ntarget\r\nb", "target", 10, "target"},
  };
  for (const auto& c : cases) {
    // Offsets are bytes, end exclusive, so "İstanbul" spans nine of them.
    auto begin = c.text.find(c.hit);
    EXPECT_EQ(textAround(c.text, {begin, begin + c.hit.size()}, c.radius), c.expected) << c.text;
  }
}

TEST(DescribeHits, TheNthHitOnAnElementShowsItsNthOccurrence) {
  AXNode view;
  view.element = element(1);
  view.value = "alpha one\nbeta two\nalpha three";
  AXNode button;
  button.element = element(2);
  button.labels = {"Alpha"};
  std::vector<Match> matches = {axHit(1, Rect(0, 0, 10, 10)), axHit(2, Rect(50, 0, 10, 10)),
                                axHit(1, Rect(0, 40, 10, 10)), axHit(3, Rect(0, 80, 10, 10))};
  // Counts the name lookups: the four hits share pid 42, so the name is asked for once and reused.
  int lookups = 0;
  auto hits = describeHits(foldQuery("alpha"), matches, {view, button}, {}, {}, [&](ProcessID pid) {
    ++lookups;
    return "app" + std::to_string(pid);
  });
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].text, "alpha one");
  EXPECT_EQ(hits[1].text, "Alpha");
  EXPECT_EQ(hits[2].text, "alpha three");
  EXPECT_EQ(hits[3].text, "");  // its element was not among the nodes
  // Indexes start at 1 and follow the order of the matches.
  EXPECT_EQ(hits[2].index, 3u);
  EXPECT_EQ(hits[0].application, "app42");
  EXPECT_EQ(lookups, 1);
}

TEST(DescribeHits, AHitWhoseEarlierTwinWasDroppedShowsItsOwnLine) {
  // The first "alpha" was covered by another window and dropped; the survivor is the second.
  AXNode view;
  view.element = element(1);
  view.value = "alpha one\nbeta two\nalpha three";
  view.labels = {"beta alpha"};
  // This is the first match on its element in the list, so counting alone would show "alpha one".
  // The stored occurrence has to take precedence.
  Match third = axHit(1, Rect(0, 40, 10, 10));
  third.occurrence = Match::Occurrence{0, {20, 25}};
  Match label = axHit(1, Rect(0, 0, 100, 60));
  // Text 0 is the value and text 1 the first label. Bytes 5 to 10 are the "alpha" after "beta ".
  label.occurrence = Match::Occurrence{1, {5, 10}};
  auto hits = describeHits(foldQuery("alpha"), {third, label}, {view}, {}, {}, {});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].text, "alpha three");
  EXPECT_EQ(hits[1].text, "beta alpha");
}

TEST(DescribeHits, ARecognisedHitShowsTheNearestLineAndTheWindowUnderIt) {
  // Two lines with the word on a 1000 × 500 display; the hit lies on the lower one.
  const Rect display(0, 0, 1000, 500);
  // Candidate boxes are fractions of the display measured from its bottom edge. The lower line,
  // from 0.2 to 0.25, lies at y = 375 to 400 on a height of 500, and the upper one at 75 to 100.
  auto upper = std::make_shared<fake::FakeTextCandidate>("Çay upper", Rect(0.1, 0.8, 0.5, 0.05));
  auto lower = std::make_shared<fake::FakeTextCandidate>("lower Çay", Rect(0.1, 0.2, 0.5, 0.05));
  Match hit;
  hit.source = Match::Source::ocr;
  hit.rect = Rect(400, 375, 200, 25);  // the lower line's "Çay"
  // Windows frontmost first: the small one in front does not cover the hit.
  std::vector<VisibleWindow> windows = {
      {7, Rect(0, 0, 100, 100)}, {8, Rect(300, 300, 400, 200)}, {9, Rect(0, 0, 1000, 500)}};
  auto hits = describeHits(foldQuery("cay"), {hit}, {}, {{upper, display}, {lower, display}},
                           windows, [](ProcessID pid) { return "app" + std::to_string(pid); });
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].text, "lower Çay");
  EXPECT_EQ(hits[0].source, Match::Source::ocr);
  // The hit has no pid of its own. Windows 8 and 9 both contain it, and the one further in front
  // wins.
  EXPECT_EQ(hits[0].pid, 8);
  EXPECT_EQ(hits[0].application, "app8");
}

// Rounding turns 281.9999999999999 into 282 but keeps 1.5. A missing pid is written as null, not
// left out. The byte 0xff is not valid UTF-8 and becomes the replacement character, since the JSON
// library by default throws on such text.
TEST(FormatJSON, KeepsEveryFieldAndSurvivesMalformedText) {
  HitLine hit;
  hit.index = 2;
  hit.source = Match::Source::ocr;
  hit.isOffscreen = true;
  hit.rect = Rect(1.5, 281.9999999999999, 30, 12);
  hit.text = "bad \xff byte";
  auto j = nlohmann::json::parse(formatJSON(hit));
  EXPECT_EQ(j["index"], 2);
  EXPECT_EQ(j["source"], "ocr");
  EXPECT_EQ(j["precise"], false);
  EXPECT_EQ(j["offscreen"], true);
  EXPECT_EQ(j["rect"]["x"], 1.5);
  EXPECT_EQ(j["rect"]["y"], 282);
  EXPECT_EQ(j["rect"]["height"], 12);
  EXPECT_TRUE(j["pid"].is_null());
  EXPECT_EQ(j["text"], "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(formatJSON(hit).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace tarvolen::app
