/*
 * Checks when scans start, what they read and when their results may be drawn. A scan walks the
 * accessibility text of the window owners and runs one recognition, which stays open until the
 * test delivers lines or immediateLines answers for it. Time moves only through the manual
 * runtime, so the tests step to just before and just after a deadline: 0.6 s for the refresh and
 * 0.3 s for a scroll to settle. The counts of walks and recognitions then tell which scans have
 * run.
 */
#include <gtest/gtest.h>

#include "tests/search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

using ScanTest = SearchTest;

TEST_F(ScanTest, WalksEveryWindowOwnerOnceAndSearchesTwice) {
  // Three windows but two owners: the editor owns the first and the last, and is walked once, in
  // the place of its first window.
  windowServer.setWindows({fake::FakeWindowServer::window(kEditorPid, kEditorWindow),
                           fake::FakeWindowServer::window(200, Rect(0, 0, 300, 300)),
                           fake::FakeWindowServer::window(kEditorPid, Rect(50, 50, 300, 300))});
  reader.nodesByPid[200] = {node(7, 200), node(8, 200)};
  fc().setQuery("text");
  fc().open();
  runtime.runUntilIdle();
  ASSERT_EQ(reader.walks.size(), 2u);
  EXPECT_EQ(reader.walks[0].pid, kEditorPid);
  EXPECT_EQ(reader.walks[1].pid, 200);
  EXPECT_EQ(reader.walks[0].maxNodes, 20000);
  EXPECT_DOUBLE_EQ(reader.walks[0].timeBudget, 0.8);
  // One node from the fixture's editor and the two given to pid 200.
  EXPECT_EQ(fc().axNodes().size(), 3u);
  EXPECT_EQ(fc().visibleWindows().size(), 3u);
  EXPECT_EQ(reader.matchCalls, 1);  // the pass over the accessibility text
  EXPECT_TRUE(fc().isScanning());

  OCRLine line;
  line.displayFrame = Rect(0, 0, 1920, 1080);
  screenReader.deliver({line});
  runtime.runUntilIdle();
  EXPECT_EQ(fc().ocrLines().size(), 1u);
  EXPECT_EQ(screenReader.matchedLineCounts.back(), 1u);
  EXPECT_EQ(reader.matchCalls, 2);  // and the pass at the end of the scan
  EXPECT_FALSE(fc().isScanning());
  EXPECT_FALSE(fc().scanInFlight());
  EXPECT_EQ(fc().axTakenAt(), fc().ocrTakenAt());
}

TEST_F(ScanTest, NextScanStartsAfterTheRefreshIntervalAndIsScanningStaysFalse) {
  fc().open();
  finishScan();
  EXPECT_DOUBLE_EQ(fc().refreshInterval(), 0.6);
  // The first step stops 0.01 s short of the 0.6 s interval and the second ends 0.01 s past it.
  runtime.advance(0.59);
  EXPECT_EQ(screenReader.recognitions, 1);
  runtime.advance(0.02);
  EXPECT_EQ(screenReader.recognitions, 2);
  EXPECT_EQ(walksOf(kEditorPid), 2u);
  EXPECT_FALSE(fc().isScanning());
  finishScan();
  EXPECT_FALSE(fc().isScanning());
}

TEST_F(ScanTest, RequestsDuringAScanGiveExactlyOneMore) {
  fc().open();
  runtime.runUntilIdle();
  fc().requestScan();
  fc().requestScan();
  fc().requestScan();
  EXPECT_EQ(screenReader.recognitions, 1);
  finishScan();
  EXPECT_EQ(screenReader.recognitions, 2);  // at once, not after the refresh pause
  EXPECT_TRUE(fc().scanInFlight());
  finishScan();
  // Still inside the 0.6 s refresh pause, so a third recognition here could come only from a
  // request that was not used up.
  runtime.advance(0.5);
  EXPECT_EQ(screenReader.recognitions, 2);
}

TEST_F(ScanTest, ClosingDuringAScanDiscardsItsResults) {
  fc().open();
  fc().close();
  OCRLine line;
  finishScan({line});
  EXPECT_TRUE(fc().axNodes().empty());
  EXPECT_TRUE(fc().ocrLines().empty());
  EXPECT_TRUE(fc().isScanning());  // left as it was
  EXPECT_FALSE(fc().scanInFlight());
  EXPECT_EQ(reader.matchCalls, 0);
  // Long enough for a refresh or a settled scroll to fire, had the closed session left a timer
  // behind.
  runtime.advance(5);
  EXPECT_EQ(screenReader.recognitions, 1);
  EXPECT_EQ(runtime.pendingCount(), 0u);
}

TEST_F(ScanTest, ReopeningDuringAScanStartsTheNewScanWhenTheOldEnds) {
  fc().open();
  runtime.runUntilIdle();
  fc().close();
  fc().open();
  // The new session's recognition waits for the old one to end, so two are not open together.
  EXPECT_EQ(screenReader.recognitions, 1);
  EXPECT_TRUE(fc().axNodes().empty());  // the old walk's nodes were not taken
  finishScan();
  EXPECT_EQ(screenReader.recognitions, 2);
  EXPECT_TRUE(fc().isScanning());
  finishScan();
  EXPECT_FALSE(fc().isScanning());
  EXPECT_EQ(fc().axNodes().size(), 1u);
}

TEST_F(ScanTest, WithoutWindowsRecognitionStillRunsAndTheScanEnds) {
  // No list at all, as opposed to an empty one: there is nothing to walk, but recognition does not
  // depend on the windows.
  windowServer.list = std::nullopt;
  fc().open();
  runtime.runUntilIdle();
  EXPECT_TRUE(reader.walks.empty());
  EXPECT_TRUE(fc().axNodes().empty());
  finishScan();
  EXPECT_FALSE(fc().isScanning());
  EXPECT_EQ(screenReader.recognitions, 1);
}

TEST_F(ScanTest, RecognitionCompletingFromInsideTheCallStillHopsToTheMainQueue) {
  // The fake now answers before the recognition call returns. The line must still stay out of the
  // controller until the queue runs, as checked right after open().
  screenReader.immediateLines = std::vector<OCRLine>{OCRLine{}};
  fc().open();
  EXPECT_TRUE(fc().ocrLines().empty());
  runtime.runUntilIdle();
  EXPECT_EQ(fc().ocrLines().size(), 1u);
  EXPECT_FALSE(fc().isScanning());
}

TEST_F(ScanTest, ScrollingHidesTheOverlayUntilARescanAfterItSettles) {
  // An empty vector, unlike an unset one, completes each recognition at once with no lines, so the
  // refreshes below run without deliveries.
  screenReader.immediateLines = std::vector<OCRLine>{};
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1)});
  fc().setQuery("ab");
  fc().open();
  runtime.advance(0.1);
  ASSERT_TRUE(overlay->visible);

  auto updates = overlay->updates.size();
  // The second hit is there to tell old results from new: a list of two proves that a refresh ran
  // while the overlay was hidden.
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 40, 20, 10), 2)});
  // Events 0.1 s apart for 2 s: the 0.3 s settle time never runs out, while the 0.6 s refresh
  // comes due several times.
  for (int i = 0; i < 20; ++i) {
    monitors.scroll();
    EXPECT_FALSE(overlay->visible);
    runtime.advance(0.1);
  }
  EXPECT_EQ(overlay->updates.size(), updates);
  EXPECT_EQ(fc().matches().size(), 2u);  // refreshes during the scroll still update the list

  // The loop ended 0.1 s after its last event, so this reaches 0.29 s of quiet and the next step
  // 0.30 s.
  runtime.advance(0.19);
  EXPECT_FALSE(overlay->visible);
  runtime.advance(0.01);  // the rescan 0.3 s after the last event draws again
  EXPECT_TRUE(overlay->visible);
  EXPECT_EQ(overlay->updates.back().matches.size(), 2u);
}

TEST_F(ScanTest, RescanStartsWhenScrollingHasBeenQuietFor300ms) {
  fc().open();
  finishScan();  // the periodic refresh is 0.6 s away
  for (int i = 0; i < 3; ++i) {
    monitors.scroll();
    runtime.advance(0.1);
  }
  // At 0.3 s since the scan. The two steps below end at 0.5 s, before the refresh at 0.6 s, so the
  // extra walk can only be the settled rescan.
  auto walks = reader.walks.size();
  runtime.advance(0.19);
  EXPECT_EQ(reader.walks.size(), walks);
  runtime.advance(0.01);
  runtime.runUntilIdle();
  EXPECT_EQ(reader.walks.size(), walks + 1);
}

TEST_F(ScanTest, OverlayWaitsForAPassOverTextCapturedAfterTheScroll) {
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1)});
  fc().setQuery("ab");
  fc().open();
  finishScan();
  // Besides letting the pass run, this puts the scroll later than the first scan's text, which the
  // comparison of times below relies on.
  runtime.advance(0.1);
  ASSERT_TRUE(overlay->visible);

  monitors.scroll();
  runtime.advance(0.3);  // the settle rescan has walked, but its recognition is still out
  EXPECT_EQ(fc().axTakenAt(), runtime.now());
  EXPECT_LT(fc().ocrTakenAt(), fc().lastScrollAt());
  EXPECT_FALSE(overlay->visible);
  // A pass over fresh accessibility text and recognised text from before the scroll must not bring
  // the overlay back.
  fc().performSearch();
  runtime.runUntilIdle();
  EXPECT_FALSE(overlay->visible);

  // Even a recognition without lines counts as fresh text and lets the overlay return.
  ASSERT_TRUE(screenReader.deliver({}));
  runtime.runUntilIdle();
  EXPECT_TRUE(overlay->visible);
}

TEST_F(ScanTest, ScansStartedOutsideTheRefreshKeepOneChain) {
  screenReader.immediateLines = std::vector<OCRLine>{};
  fc().open();
  runtime.runUntilIdle();  // the refresh is due at 0.6
  runtime.advance(0.1);
  monitors.scroll();
  runtime.advance(0.3);  // the settled rescan at 0.4
  runtime.advance(0.1);
  fc().requestScan();  // as the end of a reveal or the return from settings does, at 0.5
  runtime.runUntilIdle();
  ASSERT_EQ(screenReader.recognitions, 3);
  // Now 1.09 s. Refreshes left over from the first scan and from the settled rescan would have
  // come at 0.6 and 1.0 s; the one chain counts from the scan at 0.5 s and is due at 1.1 s.
  runtime.advance(0.59);
  EXPECT_EQ(screenReader.recognitions, 3);
  runtime.advance(0.02);
  EXPECT_EQ(screenReader.recognitions, 4);
  // From 1.11 to 4.11 s: scans at 1.7, 2.3, 2.9, 3.5 and 4.1 s, five on top of the four.
  runtime.advance(3.0);  // one scan every 0.6 s, as from a single chain
  EXPECT_EQ(screenReader.recognitions, 9);
}

TEST_F(ScanTest, ScanRequestOfAClosedSessionIsNotCarriedIntoTheNext) {
  fc().open();
  runtime.runUntilIdle();
  fc().requestScan();
  // Makes sure a request really was pending at the close; without one the rest would prove
  // nothing.
  ASSERT_TRUE(fc().scanRequested());
  fc().close();
  finishScan();
  EXPECT_EQ(screenReader.recognitions, 1);
  fc().open();
  finishScan();
  EXPECT_EQ(screenReader.recognitions, 2);
  EXPECT_FALSE(fc().scanInFlight());  // the next one waits for the refresh pause
  runtime.advance(0.61);
  EXPECT_EQ(screenReader.recognitions, 3);
}

TEST_F(ScanTest, ANewSessionDrawsWithoutWaitingOutAnEarlierScroll) {
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1)});
  fc().setQuery("ab");
  fc().open();
  finishScan();
  monitors.scroll();
  fc().close();
  runtime.advance(5);

  fc().open();
  // Within one session the overlay would wait for recognised text newer than the scroll. The
  // scroll belongs to the closed session, so the walk's hits are drawn already.
  runtime.runUntilIdle();  // walked; recognition still out
  ASSERT_EQ(screenReader.waitingCount(), 1u);
  EXPECT_TRUE(overlay->visible);
  EXPECT_EQ(overlay->updates.back().matches.size(), 1u);
}

TEST_F(ScanTest, AnAlwaysOnTopWindowCoversTheTextBeneathAndIsNotWalked) {
  const Rect floating(600, 0, 300, 300);
  windowServer.setWindows({fake::FakeWindowServer::window(300, floating, 3),
                           fake::FakeWindowServer::window(kEditorPid, kEditorWindow)});
  // The second hit lies inside the floating window, which spans 600 to 900 across and 0 to 300
  // down; the first is left of it and stays.
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(650, 100, 20, 10), 2)});
  fc().setQuery("ab");
  fc().open();
  finishScan();
  EXPECT_EQ(walksOf(300), 0u);
  EXPECT_EQ(walksOf(kEditorPid), 1u);
  ASSERT_EQ(fc().matches().size(), 1u);
  EXPECT_EQ(fc().matches()[0].element, element(1));
}

TEST_F(ScanTest, SettledScrollAfterCloseDoesNotScan) {
  fc().open();
  finishScan();
  fc().didScroll();
  fc().close();
  auto walks = reader.walks.size();
  // Passes both the 0.3 s settle time and the 0.6 s refresh.
  runtime.advance(1);
  EXPECT_EQ(reader.walks.size(), walks);
}

}  // namespace
}  // namespace tarvolen::testing
