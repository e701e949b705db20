/*
 * Drives the permission polling and the onboarding requests on a virtual clock. PermissionState
 * reads the permissions once when created and then once a second, so a test changes the fake,
 * advances the runtime and looks at the state. Onboarding remembers that screen recording was
 * asked for, and the state picks that up at its next poll. The fake counts the accessibility
 * checks, which makes it an exact count of polls.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeDefaults.h"
#include "backends/fake/FakePermissions.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "shell/Onboarding.h"
#include "shell/PermissionState.h"
#include "tests/shell/ShellFakes.h"

namespace tarvolen {
namespace {

class PermissionStateTest : public ::testing::Test {
 protected:
  fake::ManualRuntime runtime;
  fake::FakeDefaults defaults;
  fake::FakePermissions permissions;
  fake::FakeWorkspace workspace;
  testing::RecordingApplication application;
  Onboarding onboarding{defaults, permissions, workspace, application};
};

TEST_F(PermissionStateTest, PollsOnceASecondAndNotifiesEveryTime) {
  permissions.accessibility = true;
  PermissionState state(runtime, permissions, onboarding);
  EXPECT_TRUE(state.accessibility());
  EXPECT_FALSE(state.screenRecording());
  EXPECT_FALSE(state.screenRecordingNeedsRelaunch());
  int notified = 0;
  auto subscription = state.observe([&] { ++notified; });

  permissions.screenCapture = true;
  // One millisecond short of the first poll: the new grant must not be visible yet, which shows
  // that the getters return the last polled value and do not ask again.
  runtime.advance(0.999);
  EXPECT_FALSE(state.screenRecording());
  runtime.advance(0.001);
  EXPECT_TRUE(state.screenRecording()) << "granted in System Settings: green within a second";
  EXPECT_EQ(notified, 3) << "each of the three properties is assigned";
  runtime.advance(3);
  // One poll at 1 s gave 3 notifications; the polls at 2, 3 and 4 s add 3 each, so 3 + 9 = 12,
  // although no value changed.
  EXPECT_EQ(notified, 12);
  // One check at creation and one for each of the four polls.
  EXPECT_EQ(permissions.accessibilityChecks, 5);
}

TEST_F(PermissionStateTest, ClosedApplicationsFollowThePollAndNotifyOnlyWhenTheListChanges) {
  const ClosedApplication chromium{41, "Chromium"};
  permissions.closed = {chromium};
  PermissionState state(runtime, permissions, onboarding);
  EXPECT_EQ(state.closedApplications(), std::vector<ClosedApplication>{chromium});
  int notified = 0;
  auto subscription = state.observe([&] { ++notified; });
  runtime.advance(1);
  EXPECT_EQ(notified, 3) << "an unchanged list is not assigned";
  permissions.closed.clear();
  runtime.advance(1);
  // The second poll assigns the three properties and, this time, the changed list as well: 3 + 3 +
  // 1 = 7.
  EXPECT_EQ(notified, 7);
  EXPECT_TRUE(state.closedApplications().empty()) << "the application quit";
}

TEST_F(PermissionStateTest, TheRelaunchRowNeedsARequestThatIsNotYetInEffect) {
  PermissionState state(runtime, permissions, onboarding);
  // Five polls with screen recording missing: a missing permission alone must not raise the
  // relaunch row.
  runtime.advance(5);
  EXPECT_FALSE(state.screenRecordingNeedsRelaunch()) << "never asked in this run";

  // The fake's answer is left at its default here, and the request goes on to open the settings
  // pane; the last test sets the answer to true and no URL is opened.
  onboarding.requestScreenRecording();
  EXPECT_EQ(workspace.openedURLs,
            (std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?"
                                      "Privacy_ScreenCapture"}));
  EXPECT_FALSE(state.screenRecordingNeedsRelaunch()) << "shown from the next poll on";
  runtime.advance(1);
  EXPECT_TRUE(state.screenRecordingNeedsRelaunch());
  runtime.advance(10);
  EXPECT_TRUE(state.screenRecordingNeedsRelaunch());

  // A window opened again starts without the row until its first poll.
  PermissionState reopened(runtime, permissions, onboarding);
  // The request is already remembered by onboarding, yet a new state does not read it on creation,
  // unlike the permissions themselves.
  EXPECT_FALSE(reopened.screenRecordingNeedsRelaunch());
  runtime.advance(1);
  EXPECT_TRUE(reopened.screenRecordingNeedsRelaunch());

  // The row goes away once the permission is in effect, even though the request stays remembered.
  permissions.screenCapture = true;
  runtime.advance(1);
  EXPECT_FALSE(state.screenRecordingNeedsRelaunch());
}

TEST_F(PermissionStateTest, AReleasedStateStopsPolling) {
  {
    PermissionState state(runtime, permissions, onboarding);
    runtime.advance(2);
  }
  // The count is taken after the scope has destroyed the state, so any later check would come from
  // a timer left behind. The pending count of 0 also shows that the timer was cancelled, not just
  // ignored.
  int checks = permissions.accessibilityChecks;
  runtime.advance(5);
  EXPECT_EQ(permissions.accessibilityChecks, checks);
  EXPECT_EQ(runtime.pendingCount(), 0u);
}

TEST_F(PermissionStateTest, ALateMainThreadSkipsMissedFirings) {
  PermissionState state(runtime, permissions, onboarding);
  // Moves the clock past the polls due at 1, 2 and 3 s without running them. They must collapse
  // into one late firing, not three in a row.
  runtime.manualClock().sleep(3.5);  // the main thread was busy
  runtime.runUntilIdle();
  EXPECT_EQ(permissions.accessibilityChecks, 2);  // creation and one late firing
  // 3.5 + 0.49 = 3.99 s, just before the next whole second after creation. A timer that counted a
  // full second from the late firing would wait until 4.5 s and fail the check at 4 s.
  runtime.advance(0.49);
  EXPECT_EQ(permissions.accessibilityChecks, 2);
  runtime.advance(0.01);
  EXPECT_EQ(permissions.accessibilityChecks, 3) << "back on the cadence of creation";
}

TEST_F(PermissionStateTest, ScreenRecordingRequestAndFinishingTheSetup) {
  // With a granted request there is nothing left to do in System Settings, so no URL may be
  // opened.
  permissions.screenCaptureRequestAnswer = true;
  onboarding.requestScreenRecording();
  EXPECT_TRUE(onboarding.screenRecordingRequested());
  EXPECT_EQ(permissions.screenCaptureRequests, 1);
  EXPECT_TRUE(workspace.openedURLs.empty());

  onboarding.finishOnboarding();  // with permissions missing
  EXPECT_TRUE(defaults.boolForKey("onboardingCompleted"));
  EXPECT_EQ(application.log, (std::vector<std::string>{"dismiss onboarding"}));
}

}  // namespace
}  // namespace tarvolen
