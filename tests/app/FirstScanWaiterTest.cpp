/*
 * Drives a FindController over fake backends to check when FirstScanWaiter calls back. Walks and
 * passes run only as the manual runtime advances, while recognition stays out until the test calls
 * deliver, so each test can look at the state in between. The waiter is created before the query
 * is set and the controller opened, and it must answer once, after recognition has ended.
 * whenQuiet is the counterpart for the time after closing.
 */
#include <gtest/gtest.h>

#include "app/FirstScanWaiter.h"
#include "app/HeadlessServices.h"
#include "backends/fake/FakeAccessibilityReader.h"
#include "backends/fake/FakeEventMonitors.h"
#include "backends/fake/FakeMouseEvents.h"
#include "backends/fake/FakeScreenReader.h"
#include "backends/fake/FakeSound.h"
#include "backends/fake/FakeWindowServer.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"

namespace tarvolen::app {
namespace {

constexpr ProcessID kEditor = 100;
const Rect kWindow(0, 0, 800, 600);

Match hit(Match::Source source, Rect rect) {
  Match m;
  m.source = source;
  m.rect = rect;
  m.pid = kEditor;
  m.windowFrame = kWindow;
  m.isPrecise = true;
  return m;
}

// A headless session on the manual runtime; recognition answers when the test delivers.
class FirstScanWaiterTest : public ::testing::Test {
 protected:
  // The fake reader looks matches up by folded query, so the entry stored for "çay" also answers
  // the query "Çay".
  FirstScanWaiterTest() {
    windowServer.setWindows({fake::FakeWindowServer::window(kEditor, kWindow)});
    AXNode node;
    node.pid = kEditor;
    node.value = "Çay";
    node.frame = Rect(10, 10, 100, 20);
    node.clip = node.windowFrame = kWindow;
    reader.nodesByPid[kEditor] = {node};
    reader.matchesByQuery[fake::queryKey(foldQuery("çay"))] = {
        hit(Match::Source::accessibility, Rect(10, 10, 30, 20))};
  }

  void start(const std::string& query) {
    controller.setQuery(query);
    controller.open();
  }

  fake::ManualRuntime manual;
  RecordingRuntime runtime{manual};
  fake::FakeWindowServer windowServer;
  fake::FakeWorkspace workspace;
  fake::FakeEventMonitors monitors;
  NoAccessibility accessibility;
  fake::FakeMouseEvents mouse;
  fake::FakeSound sound;
  fake::FakeAccessibilityReader reader;
  fake::FakeScreenReader screenReader;
  NoSettingsSearch settings;
  // Declared last because members are built in order and destroyed in reverse: the fakes passed in
  // exist before the controller and outlive it.
  FindController controller{{
      runtime,
      windowServer,
      workspace,
      monitors,
      accessibility,
      mouse,
      sound,
      reader,
      screenReader,
      settings,
      [](FindController&) { return std::make_unique<HeadlessPanel>(); },
      std::make_unique<HeadlessOverlay>(),
      [](KeyCatcherHandlers) { return std::make_unique<HeadlessKeyCatcher>(); },
  }};
};

TEST_F(FirstScanWaiterTest, AnswersWithThePassThatFollowsRecognition) {
  std::vector<std::vector<Match>> answers;
  // Copies the matches at the moment of the answer, as the controller's own list may change with
  // later passes.
  FirstScanWaiter waiter(controller, runtime, [&] { answers.push_back(controller.matches()); });
  start("Çay");
  // The walks end and their pass runs; recognition is still out.
  manual.advance(1);
  EXPECT_EQ(controller.matches().size(), 1u);
  EXPECT_TRUE(answers.empty());

  // Recognised text that only the pass after the scan can hold.
  screenReader.matchesByQuery[fake::queryKey(foldQuery("çay"))] = {
      hit(Match::Source::ocr, Rect(400, 300, 40, 20))};
  // The recognised match is put in place before this call, so the pass that follows can find it. A
  // true result shows that a recognition request was waiting.
  ASSERT_TRUE(screenReader.deliver({}));
  manual.runUntilIdle();
  ASSERT_EQ(answers.size(), 1u);
  // One accessibility hit and one recognised hit. Their boxes lie far apart, so neither replaces
  // the other.
  ASSERT_EQ(answers[0].size(), 2u);

  // Later scans do not answer again.
  manual.advance(5);
  screenReader.deliver({});
  manual.advance(5);
  EXPECT_EQ(answers.size(), 1u);
}

// A one-letter query yields no matches, yet the waiter must still answer, or its caller would wait
// forever. It does so only after recognition has ended, not as soon as the walks are done.
TEST_F(FirstScanWaiterTest, AShortQueryAnswersEmptyOnceTheScanEnds) {
  bool answered = false;
  FirstScanWaiter waiter(controller, runtime, [&] { answered = true; });
  start("ç");
  manual.advance(1);
  EXPECT_FALSE(answered);
  ASSERT_TRUE(screenReader.deliver({}));
  manual.runUntilIdle();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(controller.matches().empty());
}

TEST_F(FirstScanWaiterTest, QuietWaitsForTheScanInFlightAndTheWorker) {
  start("Çay");
  manual.advance(1);
  // Closing does not count as quiet by itself: the scan begun by open still has its recognition
  // outstanding.
  controller.close();
  bool quiet = false;
  FirstScanWaiter::whenQuiet(
      controller, runtime, [&] { quiet = true; }, 0.02);
  manual.advance(1);
  EXPECT_FALSE(quiet);  // recognition of the scan is still out
  ASSERT_TRUE(screenReader.deliver({}));
  manual.advance(0.1);
  EXPECT_TRUE(quiet);
  EXPECT_EQ(reader.resets, 1);  // the close's work on the worker ran first
}

}  // namespace
}  // namespace tarvolen::app
