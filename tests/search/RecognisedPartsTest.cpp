/*
 * Checks how recognised text that arrives in parts reaches the controller while the recognition is
 * still running. A test hands over a part with deliverPart, which leaves the scan in flight, or
 * ends it with deliver, and then drains the runtime so that the result is applied and searched.
 * The fake screen reader counts the passes and the lines each one saw, which shows whether a part
 * was used or dropped.
 */
#include <gtest/gtest.h>

#include "tests/search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

using RecognisedPartsTest = SearchTest;

OCRLine lineOn(double width) {
  OCRLine line;
  line.displayFrame = Rect(0, 0, width, 1080);
  return line;
}

TEST_F(RecognisedPartsTest, APartIsSearchedAtOnceAndTheScanEndsOnlyWithTheWhole) {
  fc().setQuery("text");
  fc().open();
  runtime.runUntilIdle();
  const int passes = screenReader.matchCalls;

  for (std::size_t known = 1; known <= 2; ++known) {
    // A part replaces the one before it: one line, then two, so the second round expects two lines
    // and not three.
    ASSERT_TRUE(screenReader.deliverPart(std::vector<OCRLine>(known, lineOn(1920))));
    runtime.runUntilIdle();
    EXPECT_EQ(fc().ocrLines().size(), known);
    EXPECT_EQ(screenReader.matchedLineCounts.back(), known);
    EXPECT_EQ(fc().ocrTakenAt(), fc().axTakenAt());
    EXPECT_TRUE(fc().isScanning());
    EXPECT_TRUE(fc().scanInFlight());
  }
  EXPECT_EQ(screenReader.matchCalls, passes + 2);

  ASSERT_TRUE(screenReader.deliver({lineOn(1920), lineOn(1920), lineOn(1920)}));
  runtime.runUntilIdle();
  EXPECT_EQ(fc().ocrLines().size(), 3u);
  EXPECT_FALSE(fc().isScanning());
  EXPECT_FALSE(fc().scanInFlight());
}

TEST_F(RecognisedPartsTest, APartOfAnEarlierSessionIsDropped) {
  struct Case {
    const char* what;
    bool reopen;
  };
  for (const auto& c : std::vector<Case>{{"closed", false}, {"closed and opened again", true}}) {
    fc().open();
    runtime.runUntilIdle();
    fc().close();
    if (c.reopen) fc().open();
    // Counted after the reopening, so that a pass made by open() itself is not taken for one
    // caused by the part.
    const int passes = screenReader.matchCalls;
    // Closing leaves the old recognition waiting, so the part still has somewhere to go and it is
    // the controller that must ignore it.
    ASSERT_TRUE(screenReader.deliverPart({lineOn(1920)}));
    runtime.runUntilIdle();
    EXPECT_TRUE(fc().ocrLines().empty()) << c.what;
    EXPECT_EQ(screenReader.matchCalls, passes) << c.what;
    while (screenReader.deliver()) runtime.runUntilIdle();
    fc().close();
    runtime.runUntilIdle();
  }
}

// A refresh re-reads the changed parts of a screen the session already shows: their hits stay until
// the new reading comes, instead of vanishing for as long as the read takes.
TEST_F(RecognisedPartsTest, OnlyTheFirstScanOfASessionLeavesUnreadPartsOut) {
  using Unread = ScreenReader::UnreadParts;
  fc().setQuery("text");
  for (int session = 0; session < 2; ++session) {
    fc().open();
    runtime.runUntilIdle();
    ASSERT_TRUE(screenReader.deliver({lineOn(1920)}));
    runtime.runUntilIdle();
    for (int refresh = 0; refresh < 2; ++refresh) {
      runtime.advance(fc().refreshInterval());
      runtime.runUntilIdle();
      ASSERT_TRUE(screenReader.deliverPart({lineOn(1920), lineOn(1920)}));
      runtime.runUntilIdle();
      EXPECT_EQ(fc().ocrLines().size(), 2u);  // a refresh's part is applied as it comes
      ASSERT_TRUE(screenReader.deliver({lineOn(1920)}));
      runtime.runUntilIdle();
    }
    fc().close();
    runtime.runUntilIdle();
    while (screenReader.deliver()) runtime.runUntilIdle();
  }
  // One session's scans in order: the first, then two refreshes. The second session must begin
  // with leftOut again, which gives six entries.
  const std::vector<Unread> once{Unread::leftOut, Unread::asLastRead, Unread::asLastRead};
  std::vector<Unread> expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(screenReader.unreadAsked, expected);
}

}  // namespace
}  // namespace tarvolen::testing
