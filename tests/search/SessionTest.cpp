/*
 * Drives a search session through fakes: opening, closing, observing state, keys that arrive
 * before the panel has focus, and the process-wide shared controller. Tests act on fc() and on the
 * handlers given to the fake key catcher, then read the effects from the controller and from
 * counters on the fakes. Work the controller defers is run by advancing or draining `runtime`, so
 * checks placed before such a call see what happened at once. The SharedControllerTest cases run
 * their calls in child processes, since the shared controller belongs to the whole process.
 */
#include <gtest/gtest.h>

#include "tests/search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

using SessionTest = SearchTest;

TEST_F(SessionTest, OpenShowsThePanelAndStartsTheSession) {
  fc().open();
  EXPECT_TRUE(fc().isOpen());
  EXPECT_TRUE(fc().isScanning());
  // Closing moves this number as well: CloseHidesEverythingAndReactivatesThePreviousApplication
  // expects 1 after open() and 2 after close().
  EXPECT_EQ(fc().session(), 1);
  EXPECT_EQ(settings.warmUps, 1);
  EXPECT_EQ(catcher->starts, 1);
  EXPECT_EQ(workspace.selfActivations, 1);
  EXPECT_EQ(panel->shows, 1);
  EXPECT_TRUE(fc().scanInFlight());
  EXPECT_TRUE(fc().replaceQueryOnType());
  EXPECT_EQ(fc().previousApp()->pid, kEditorPid);
  EXPECT_EQ(monitors.installedCount(), 1u);
}

TEST_F(SessionTest, OpeningTwiceLeavesOneScrollMonitor) {
  fc().open();
  fc().open();
  // The second open() puts in a new monitor and takes out the first, hence one installed and one
  // removed, while the panel and the catcher are made once and used again.
  EXPECT_EQ(monitors.installedCount(), 1u);
  EXPECT_EQ(monitors.removed.size(), 1u);
  EXPECT_EQ(panelsMade, 1);
  EXPECT_EQ(catchersMade, 1);
  fc().close();
  EXPECT_EQ(monitors.installedCount(), 0u);
  EXPECT_EQ(fc().scrollMonitor(), std::nullopt);
}

TEST_F(SessionTest, RefusedScrollMonitorLeavesTheSessionWorking) {
  monitors.refuses = true;
  fc().open();
  EXPECT_EQ(fc().scrollMonitor(), std::nullopt);
  fc().close();
  // With no monitor held, close() has nothing to give back and must not ask for a removal.
  EXPECT_TRUE(monitors.removed.empty());
}

TEST_F(SessionTest, CloseHidesEverythingAndReactivatesThePreviousApplication) {
  answer("ab", {axHit(Rect(10, 10, 20, 10), 1)});
  settings.entriesByQuery["abc"] = {settingsEntry("abc")};
  fc().open();
  runtime.runUntilIdle();
  fc().setQuery("abc");
  answer("abc", {axHit(Rect(10, 10, 20, 10), 1)});
  runtime.advance(0.1);
  ASSERT_EQ(fc().settingsHits().size(), 1u);
  ASSERT_EQ(fc().matches().size(), 1u);

  fc().close();
  EXPECT_FALSE(fc().isOpen());
  EXPECT_EQ(fc().session(), 2);
  EXPECT_EQ(panel->orderOuts, 1);
  EXPECT_EQ(catcher->stops, 1);
  EXPECT_EQ(overlay->hides, 1);
  EXPECT_TRUE(fc().matches().empty());
  EXPECT_EQ(fc().currentIndex(), std::nullopt);
  EXPECT_TRUE(fc().settingsHits().empty());
  EXPECT_EQ(panel->heights.back(), 0);
  EXPECT_EQ(fc().query(), "abc");  // the next session shows it again
  ASSERT_EQ(workspace.activations.size(), 1u);
  EXPECT_EQ(workspace.activations[0].pid, kEditorPid);
  EXPECT_EQ(fc().previousApp(), std::nullopt);

  // close() only queues the reader's reset on the search queue, so the count is still 0 here and
  // becomes 1 once the queue is drained.
  EXPECT_EQ(reader.resets, 0);
  EXPECT_EQ(runtime.pendingCount("Tarvolen.search"), 1u);
  runtime.runUntilIdle();
  EXPECT_EQ(reader.resets, 1);
}

TEST_F(SessionTest, OpeningOverOwnWindowKeepsTheEarlierApplication) {
  fc().open();
  // The controller's own process is in front at the second open(). Recording it would make close()
  // reactivate this program instead of the editor, so the pid from the first open() is kept.
  workspace.frontmost = RunningApplication{kOwnPid, "org.tarvolen", "", "", "Tarvolen"};
  fc().open();
  EXPECT_EQ(fc().previousApp()->pid, kEditorPid);
  fc().close();
  workspace.frontmost = RunningApplication{kOwnPid, "org.tarvolen", "", "", "Tarvolen"};
  fc().open();  // our own window in front again; nothing earlier is remembered now
  EXPECT_EQ(fc().previousApp(), std::nullopt);
  fc().close();
  // The single activation comes from the first close(); the second had no earlier application to
  // return to.
  EXPECT_EQ(workspace.activations.size(), 1u);

  workspace.frontmost.reset();
  fc().open();
  EXPECT_EQ(fc().previousApp(), std::nullopt);
}

TEST_F(SessionTest, ObserversHearEveryWriteOfObservableState) {
  int changes = 0;
  auto subscription = fc().observe([&] { ++changes; });
  fc().open();
  EXPECT_GE(changes, 2);  // isOpen and isScanning
  int before = changes;
  fc().setQuery("x");
  // The query is written once and observers are told once, before setQuery() returns.
  EXPECT_EQ(changes, before + 1);
}

TEST_F(SessionTest, TypedQueryEndsASettingsHandOff) {
  workspace.running.push_back({500, FindController::settingsBundleIdentifier, "", "", "Ayarlar"});
  fc().open();
  // The third argument names a button to press first, which makes the entry a two-step one. That
  // sets followUpQuery(), so the test can see typing clear it.
  fc().openSettingsEntry(
      settingsEntry("Gece Vardiyası", "com.apple.Displays", "Gece Vardiyası..."));
  ASSERT_TRUE(fc().followUpQuery());
  ASSERT_TRUE(fc().hidesSettingsHits());
  fc().setQuery("parlaklık");
  EXPECT_EQ(fc().followUpQuery(), std::nullopt);
  EXPECT_FALSE(fc().hidesSettingsHits());
}

// Sends keys through the catcher while the panel is not the key window. The query is set before
// open(), so it stands for text left from an earlier session, which the first typed text is to
// replace.
class EarlyKeyTest : public SearchTest {
 protected:
  void SetUp() override {
    fc().setQuery("eski");
    fc().open();
    panel->keyWindow = false;  // the panel has not taken focus yet
  }
  void press(std::uint32_t keyCode, std::string characters = "", std::uint64_t modifiers = 0) {
    catcher->type(KeyEvent{keyCode, modifiers, characters, std::nullopt});
  }
};

TEST_F(EarlyKeyTest, TypedTextReplacesThenAppends) {
  // "y" replaces "eski" and clears the replace flag, so "eni" is then appended and gives "yeni".
  press(3, "y");
  EXPECT_EQ(fc().query(), "y");
  EXPECT_FALSE(fc().replaceQueryOnType());
  press(4, "eni");
  EXPECT_EQ(fc().query(), "yeni");
}

TEST_F(EarlyKeyTest, KeysThatAreNotTextAreIgnoredAndKeepReplacing) {
  // The cases share one session and each must leave both the query and the replace flag as they
  // were. The last three are byte sequences that are not valid UTF-8: a surrogate, an overlong
  // form and a sequence cut short.
  struct Case {
    const char* name;
    std::uint32_t keyCode;
    std::string characters;
    std::uint64_t modifiers;
  } cases[] = {
      {"Command-A", 0, "a", kModifierCommand},
      {"Control-A", 0, "a", kModifierControl},
      {"right arrow", 124, "\xEF\x9C\x83", 0},  // U+F703
      {"emoji", 40, "\xF0\x9F\x98\x80", 0},     // U+1F600
      {"no characters", 56, "", 0},
      {"control character", 48, "\t", 0},
      {"encoded surrogate", 0, "\xED\xA0\x80", 0},
      {"overlong A", 0, "\xC1\x81", 0},
      {"truncated sequence", 0, "\xC3", 0},
  };
  for (const auto& c : cases) {
    press(c.keyCode, c.characters, c.modifiers);
    EXPECT_EQ(fc().query(), "eski") << c.name;
    EXPECT_TRUE(fc().replaceQueryOnType()) << c.name;
  }
  // Filtering goes character by character, not by whole event. The literal is split because "f" is
  // a hex digit and would otherwise be read as part of the escape before it.
  press(3,
        "\xEF\x9C\x83"
        "f");  // keeps what is text
  EXPECT_EQ(fc().query(), "f");
  press(4, "\xC5\x9F\xED\xA0\x80");  // ş, then a malformed surrogate
  EXPECT_EQ(fc().query(), "f\xC5\x9F");
}

TEST_F(EarlyKeyTest, DeleteEmptiesFirstThenRemovesOneCharacter) {
  // While the replace flag is set, Delete clears the whole old query in one stroke and drops the
  // flag. Delete on an empty query changes nothing.
  press(kKeyDelete);
  EXPECT_EQ(fc().query(), "");
  EXPECT_FALSE(fc().replaceQueryOnType());
  press(kKeyDelete);
  EXPECT_EQ(fc().query(), "");
  // This is three code points in four bytes, yet two Deletes empty it, so a base letter and its
  // combining mark go together.
  press(3,
        "c\xCC\xA7"
        "a");  // "ç" as c with a combining cedilla, then "a"
  press(kKeyDelete);
  press(kKeyDelete);
  EXPECT_EQ(fc().query(), "");
}

TEST_F(EarlyKeyTest, ReturnStepsAndEscapeCloses) {
  fc().applyMatches({axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 50, 20, 10), 2)}, distantPast);
  fc().selectMatch(0);
  press(kKeyReturn, "\r", kModifierShift);
  EXPECT_EQ(fc().currentIndex(), 1u);
  press(kKeyKeypadEnter, "\x03");
  EXPECT_EQ(fc().currentIndex(), 0u);
  // Stepping through matches ends the replace state too, and the characters carried by Return and
  // Enter are not taken as text.
  EXPECT_FALSE(fc().replaceQueryOnType());
  EXPECT_EQ(fc().query(), "eski");

  press(kKeyEscape, "\x1B");
  EXPECT_FALSE(fc().isOpen());
}

TEST_F(EarlyKeyTest, FocusedPanelTakesKeysItselfAndEscapeHandlerClosesOnlyAnOpenSession) {
  // The application is made active first, so that the key window is the one condition that varies
  // between the two checks.
  workspace.active = true;
  panel->keyWindow = true;
  EXPECT_TRUE(catcher->handlers.isFocused());
  panel->keyWindow = false;
  EXPECT_FALSE(catcher->handlers.isFocused());

  catcher->handlers.escape();
  EXPECT_FALSE(fc().isOpen());
  auto sessionAfterClose = fc().session();
  // A second Escape must not run close() again, which would move the session number.
  catcher->handlers.escape();
  EXPECT_EQ(fc().session(), sessionAfterClose);
}

TEST_F(EarlyKeyTest, HandlersOutlivingTheControllerDoNothing) {
  // The copy keeps the callbacks callable after controller.reset(), which shows whether they cope
  // with the controller being gone.
  auto handlers = catcher->handlers;
  fc().setQuery("late");
  controller.reset();
  auto walks = reader.walks.size();
  EXPECT_FALSE(handlers.isFocused());
  handlers.deliver(KeyEvent{3, 0, "x", std::nullopt});
  handlers.escape();
  runtime.runAll();
  EXPECT_EQ(reader.matchCalls, 0);            // neither the debounced pass nor the scan's pass ran
  EXPECT_EQ(reader.walks.size(), walks + 1);  // the walk already queued still ran
}

TEST(SharedControllerTest, UnconfiguredUseStopsTheProcess) {
  // In this style GoogleTest starts the test program afresh for the child instead of going on from
  // a plain fork, which is unreliable once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(FindController::shared(), "configureShared");
}

}  // namespace
}  // namespace tarvolen::testing

namespace tarvolen::testing {
namespace {

// Runs in a child process so that the process-wide controller of the test program stays
// unconfigured.
TEST(SharedControllerTest, ConfiguredOnceThenSharedAndNeverReconfigured) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto configure = [] {
    // These are static so that they outlive the lambda: the shared controller still works with
    // them when open() is called later.
    static fake::FakeSessionServices services;
    static PressRecorder accessibility;
    FindController::configureShared(services.dependencies(
        accessibility, [](FindController&) { return std::make_unique<fake::FakeFindPanel>(); },
        std::make_unique<fake::FakeHighlightDisplay>(),
        [](KeyCatcherHandlers h) { return std::make_unique<fake::FakeKeyCatcher>(std::move(h)); }));
  };
  // The child reports through its exit code, as a failed expectation there would not reach the
  // parent. It is 0 only if both calls give the same object and the session opened through one is
  // open through the other.
  EXPECT_EXIT(
      {
        configure();
        FindController& first = FindController::shared();
        first.open();
        std::exit(&first == &FindController::shared() && FindController::shared().isOpen() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The first call must pass and the second must stop the process, with "twice" in what it writes
  // to standard error.
  EXPECT_DEATH(
      {
        configure();
        configure();
      },
      "twice");
}

}  // namespace
}  // namespace tarvolen::testing
