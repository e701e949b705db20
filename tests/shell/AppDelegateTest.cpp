/*
 * Drives launch, the accessibility request and relaunch of AppDelegate against fakes. The fixture
 * owns the services, the shortcut setting and the updater, and makeDelegate() hands them to a new
 * delegate, so a test can let the delegate go and still look at the effects. Fakes record calls as
 * counters and logs. Queued work waits for runtime.runUntilIdle(), which lets a test check the
 * state before and after it.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeDefaults.h"
#include "backends/fake/FakeHotKeyService.h"
#include "backends/fake/FakePermissions.h"
#include "backends/fake/FakeSettingsSearch.h"
#include "backends/fake/FakeSystemLog.h"
#include "backends/fake/FakeUpdates.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "shell/AppDelegate.h"
#include "shell/Onboarding.h"
#include "tests/shell/ShellFakes.h"

namespace tarvolen {
namespace {

class AppDelegateTest : public ::testing::Test {
 protected:
  // The setting and the updater are passed as functions, to be fetched when needed. Both stay
  // owned by the fixture, so the references returned remain valid after a temporary delegate is
  // gone.
  AppDelegate makeDelegate() {
    return AppDelegate({runtime.mainQueue(), defaults, permissions, workspace, application,
                        [this]() -> ShortcutSetting& { return setting; },
                        [this]() -> Updater& {
                          // Made on the first call and reused afterwards, so every delegate of one
                          // test shares a single updater.
                          if (!updater)
                            updater = std::make_unique<Updater>(updates, runtime.mainQueue());
                          return *updater;
                        },
                        settingsSearch});
  }

  fake::ManualRuntime runtime;
  fake::FakeDefaults defaults;
  fake::FakePermissions permissions;
  fake::FakeWorkspace workspace;
  testing::RecordingApplication application;
  testing::RecordingSession session;
  fake::FakeHotKeyService service;
  fake::FakeSystemLog log;
  fake::FakeUpdates updates;
  fake::FakeSettingsSearch settingsSearch;
  // The order of these members matters: center needs the service, runtime and log above it, and
  // setting needs center. Destruction runs the other way, so updater goes first, while the fakes
  // it refers to still exist.
  HotKeyCenter center{service, runtime.mainQueue(), log};
  ShortcutSetting setting{defaults, center, [this] { toggleSearch(session); }};
  std::unique_ptr<Updater> updater;
};

// The answers are asked in a fixed order: completed flag, accessibility, screen capture. The first
// that calls for onboarding ends the search, so the capture check runs just in the cases where the
// other two are fine.
TEST_F(AppDelegateTest, ActivatesOnlyWhenTheFirstRunWindowIsDue) {
  struct Case {
    std::optional<bool> completed;
    bool accessibility;
    bool screenCapture;
    bool activates;
    int screenCaptureChecks;
  };
  const Case cases[] = {
      {std::nullopt, true, true, true, 0},  // first start: missing value reads as false
      {false, true, true, true, 0},
      {true, false, true, true, 0},  // the capture check is not asked once one answer decides
      {true, true, false, true, 1},  // Screen Recording revoked later
      {true, true, true, false, 1},
  };
  for (const auto& c : cases) {
    // All cases share one set of fakes, so what the previous case left behind is cleared.
    defaults.values.clear();
    if (c.completed) defaults.values[kOnboardingCompletedKey] = *c.completed;
    permissions.accessibility = c.accessibility;
    permissions.screenCapture = c.screenCapture;
    permissions.screenCaptureChecks = 0;
    application.log.clear();
    EXPECT_EQ(needsOnboarding(defaults, permissions), c.activates);
    // The direct call to needsOnboarding above may have used a capture check of its own. Resetting
    // the counter here leaves the checks made by the launch.
    permissions.screenCaptureChecks = 0;
    makeDelegate().applicationDidFinishLaunching();
    EXPECT_EQ(application.log,
              c.activates ? std::vector<std::string>{"activate"} : std::vector<std::string>{});
    EXPECT_EQ(permissions.screenCaptureChecks, c.screenCaptureChecks);
  }
}

TEST_F(AppDelegateTest, LaunchRegistersTheShortcutStartsUpdatesAndWarmsTheIndex) {
  // The delegate is a temporary and is gone after this statement. The shortcut still works below
  // because the setting and the hot key center belong to the fixture.
  makeDelegate().applicationDidFinishLaunching();
  ASSERT_EQ(service.active.size(), 1u);
  EXPECT_EQ(service.active.begin()->second.keyCode, 3u);
  EXPECT_EQ(service.active.begin()->second.serviceModifiers, 0x1800u);
  EXPECT_EQ(updates.startCount, 1);
  EXPECT_EQ(settingsSearch.warmUps, 1);
  EXPECT_EQ(defaults.writeCount, 0) << "the launch writes no defaults";

  // The shortcut toggles: open, then close.
  service.press(3, 0x1800);
  // Lets the work queued by the key press run before the session is looked at.
  runtime.runUntilIdle();
  EXPECT_TRUE(session.isOpen());
  service.press(3, 0x1800);
  runtime.runUntilIdle();
  EXPECT_FALSE(session.isOpen());
  EXPECT_EQ(session.opens, 1);
  EXPECT_EQ(session.closes, 1);
}

// A shortcut that cannot be registered costs one log line; updates and the index warm-up must
// still start.
TEST_F(AppDelegateTest, ARefusedShortcutDoesNotStopTheLaunch) {
  service.refusalStatus = -9878;
  makeDelegate().applicationDidFinishLaunching();
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(updates.startCount, 1);
  EXPECT_EQ(settingsSearch.warmUps, 1);
}

// The first request finds the permission missing, so it prompts and also opens the pane. Once it
// is granted, a further request leaves the list of opened URLs at one.
TEST_F(AppDelegateTest, AccessibilityRequestOpensThePrivacyPaneOnlyWhenStillUntrusted) {
  auto delegate = makeDelegate();
  delegate.requestAccessibilityPermission();
  EXPECT_EQ(permissions.accessibilityPrompts, 1);
  EXPECT_EQ(workspace.openedURLs,
            (std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?"
                                      "Privacy_Accessibility"}));
  permissions.accessibility = true;
  delegate.requestAccessibilityPermission();
  EXPECT_EQ(workspace.openedURLs.size(), 1u);
}

// The fake application keeps the completion until the test calls it, which makes three moments
// visible: asked for, completed, and quit from the main queue. Quitting earlier could leave no
// instance running if the new one fails to start.
TEST_F(AppDelegateTest, RelaunchQuitsOnTheMainQueueAfterTheNewInstanceIsAskedFor) {
  makeDelegate().relaunch();
  EXPECT_EQ(application.log, (std::vector<std::string>{"new instance"}));
  runtime.runUntilIdle();
  EXPECT_EQ(application.log.size(), 1u) << "nothing quits before the completion";
  application.pendingCompletion(std::nullopt);
  EXPECT_EQ(application.log.size(), 1u) << "the completion only queues the quit";
  runtime.runUntilIdle();
  EXPECT_EQ(application.log, (std::vector<std::string>{"new instance", "terminate"}));
}

TEST_F(AppDelegateTest, ARelaunchThatDoesNotStartKeepsThisInstanceAndSaysWhy) {
  auto delegate = makeDelegate();
  delegate.relaunch();
  // The completion takes an optional error: a text means the new instance did not start, nullopt
  // means it did.
  application.pendingCompletion("no such file");
  runtime.runUntilIdle();
  EXPECT_EQ(application.log, (std::vector<std::string>{"new instance"}));
  EXPECT_EQ(delegate.relaunchError(), "no such file");

  delegate.relaunch();
  application.pendingCompletion(std::nullopt);
  runtime.runUntilIdle();
  // A successful relaunch clears the message left by the failed one.
  EXPECT_EQ(delegate.relaunchError(), std::nullopt);
  EXPECT_EQ(application.log.back(), "terminate");
}

}  // namespace
}  // namespace tarvolen
