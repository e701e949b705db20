/*
 * Checks how recognised text lines become match rectangles on screen. A folded query is searched
 * in each line's folded text, each hit's character range is turned into a box by the line's
 * candidate, and the box is converted to display coordinates. The last test goes through a whole
 * scan to show that lines keep their folded text, both when freshly read and when taken from the
 * cache.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/fake/FakeScreenCapture.h"
#include "backends/fake/FakeScreens.h"
#include "backends/fake/FakeTextRecognizer.h"
#include "backends/fake/ManualRuntime.h"
#include "recognition/OCRSearcher.h"
#include "text/Folding.h"

namespace tarvolen {
namespace {

using fake::FakeTextCandidate;

// Boxes are fractions scaled to the display, so the results carry floating-point rounding and are
// compared with a small tolerance.
void expectRect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

class OCRMatch : public ::testing::Test {
 protected:
  fake::ManualRuntime runtime;
  fake::FakeScreenCapture capture;
  fake::FakeScreens screens;
  fake::FakeTextRecognizer recognizer;
  OCRSearcherCache cache;
  // Built from the members above, so it has to be declared after them.
  OCRSearcher searcher{runtime, capture, screens, recognizer, 1, cache};
};

TEST_F(OCRMatch, ConvertsTheBoxToTheDisplayAndGrowsItByTwoPoints) {
  struct Case {
    Rect displayFrame, expected;
  };
  for (auto c : std::vector<Case>{{Rect(0, 0, 1000, 500), Rect(98, 48, 204, 54)},
                                  {Rect(1000, -200, 800, 600), Rect(1078, -142, 164, 64)}}) {
    auto candidate = std::make_shared<FakeTextCandidate>("find me", Rect(0, 0, 1, 1));
    // Boxes are fractions with the origin at the bottom left, while the result counts from the
    // top. On the 1000 × 500 display the top is (1 - 0.8 - 0.1) × 500 = 50 and the left 100, with
    // a size of 200 × 50. Two points on every side give (98, 48, 204, 54).
    candidate->setBox({0, 4}, Rect(0.1, 0.8, 0.2, 0.1));
    auto matches = searcher.matchOCRLines(foldQuery("find"), {OCRLine{candidate, c.displayFrame}});
    ASSERT_EQ(matches.size(), 1u);
    expectRect(matches[0].rect, c.expected);
    EXPECT_EQ(matches[0].source, Match::Source::ocr);
    EXPECT_FALSE(matches[0].element);
    EXPECT_FALSE(matches[0].pid);
    EXPECT_FALSE(matches[0].windowFrame);
    EXPECT_FALSE(matches[0].isOffscreen);
    EXPECT_TRUE(matches[0].isPrecise);
  }
}

TEST_F(OCRMatch, EveryOccurrenceIsItsOwnHitUpToFiftyALine) {
  Rect frame(0, 0, 1000, 100);
  auto twice = std::make_shared<FakeTextCandidate>("ab cd ab", Rect(0, 0, 0.8, 0.5));
  std::string many;
  // 60 hits in a line of 180 characters, ten more than one line may yield.
  for (int i = 0; i < 60; ++i) many += "ab ";
  auto sixty = std::make_shared<FakeTextCandidate>(many, Rect(0, 0.5, 1, 0.5));

  // The limit holds for each line on its own: 2 hits from the first and 50 from the second make
  // 52.
  auto matches = searcher.matchOCRLines(foldQuery("AB"), {OCRLine{twice, frame}, {sixty, frame}});
  ASSERT_EQ(matches.size(), 52u);
  // Text order within the line, line by line: the first line's two hits come first.
  expectRect(matches[0].rect, Rect(-2, 48, 200 + 4, 50 + 4));
  expectRect(matches[1].rect, Rect(600 - 2, 48, 200 + 4, 50 + 4));
  // The fake spreads a line's box evenly over its characters, so a hit starts at its character
  // index times this share. The fiftieth hit starts at character 49 × 3.
  double share = 1000.0 / static_cast<double>(many.size());
  expectRect(matches[2].rect, Rect(-2, -2, 2 * share + 4, 50 + 4));
  expectRect(matches[51].rect, Rect(49 * 3 * share - 2, -2, 2 * share + 4, 50 + 4));
}

TEST_F(OCRMatch, ARangeWithoutABoxIsSkippedAndTheOthersStay) {
  Rect frame(0, 0, 1000, 100);
  auto line = std::make_shared<FakeTextCandidate>("ab ab ab", Rect(0, 0, 0.8, 1));
  // The range is half-open and covers the second "ab". Without a box there is nothing to place, so
  // that hit is dropped and the third still lands at character 6, or 600 points.
  line->setBox({3, 5}, std::nullopt);
  auto matches = searcher.matchOCRLines(foldQuery("ab"), {OCRLine{line, frame}});
  ASSERT_EQ(matches.size(), 2u);
  expectRect(matches[0].rect, Rect(-2, -2, 204, 104));
  expectRect(matches[1].rect, Rect(600 - 2, -2, 204, 104));
  EXPECT_TRUE(searcher.matchOCRLines(foldQuery("zz"), {OCRLine{line, frame}}).empty());
}

TEST_F(OCRMatch, KeptFoldedLinesGiveTheHitsOfFoldingOnTheSpot) {
  struct Case {
    const char* query;
    const char* text;
  };
  // Dotted and dotless i, emoji built from several code points and decomposed accents: text where
  // positions in the folded form can differ from those in the original, so a wrong mapping back
  // would move the boxes.
  const std::vector<Case> cases = {
      {"save", "Save as... SAVE saved"},
      {"istanbul", "İSTANBUL ıstanbul Istanbul"},
      {"kedi", "😀kedi 👩‍👩‍👧 KEDİ🇹🇷kedi"},
      {"café", "cafe\u0301 CAFÉ cafe café"},
  };
  Rect frame(0, 0, 1000, 100);
  for (auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto candidate = std::make_shared<FakeTextCandidate>(c.text, Rect(0, 0, 1, 1));
    OCRLine plain{candidate, frame};
    // Carries the folded text along; the plain line has none and is folded during the search. Both
    // must give equal matches.
    OCRLine folded{candidate, frame, std::make_shared<const FoldedText>(foldText(c.text))};
    auto expected = searcher.matchOCRLines(foldQuery(c.query), {plain});
    // Guards the comparison below, which two empty results would also pass.
    EXPECT_GE(expected.size(), 2u);
    EXPECT_EQ(searcher.matchOCRLines(foldQuery(c.query), {folded}), expected);
  }
}

TEST_F(OCRMatch, RecognisedLinesCarryTheirFoldedTextIntoTheCache) {
  ShareableDisplay main{1, 64, 40, Rect(0, 0, 64, 40)};
  capture.content = ShareableContent{{}, {main}};
  capture.pictures[1] = fake::FakeScreenCapture::solid(64, 40, 30);
  recognizer.respond = [](const Image&) {
    return fake::FakeTextRecognizer::Candidates{
        std::make_shared<FakeTextCandidate>("Dosya KAYDET", Rect(0, 0, 1, 0.1))};
  };
  auto scan = [&] {
    std::vector<OCRLine> lines;
    // The partial results are ignored here; the last callback delivers the complete list.
    searcher.recognizeScreens(
        ScreenReader::UnreadParts::leftOut, [](std::vector<OCRLine>) {},
        [&](std::vector<OCRLine> l) { lines = std::move(l); });
    // The scan finishes on the runtime's queues, so they must be drained before returning: the
    // callback writes to the local list by reference.
    runtime.runUntilIdle();
    return lines;
  };
  auto fresh = scan();
  auto reused = scan();  // the same picture: the cached lines
  ASSERT_EQ(recognizer.calls.size(), 1u);
  // One recognition served both scans, so the second list came from the cache and must carry the
  // folded text as well.
  for (const auto* lines : {&fresh, &reused}) {
    ASSERT_EQ(lines->size(), 1u);
    ASSERT_TRUE((*lines)[0].folded);
    EXPECT_EQ(*(*lines)[0].folded, foldText("Dosya KAYDET"));
  }
  EXPECT_EQ(searcher.matchOCRLines(foldQuery("kaydet"), reused).size(), 1u);
}

}  // namespace
}  // namespace tarvolen
