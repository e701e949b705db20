/*
 * Checks the values that the settings and onboarding views show, without building any user
 * interface. make() reads the models at the moment of the call, so each test changes a fake, runs
 * the queue or a poll, and makes the view again to see the effect.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeDefaults.h"
#include "backends/fake/FakeLocalization.h"
#include "backends/fake/FakeLoginItems.h"
#include "backends/fake/FakePermissions.h"
#include "backends/fake/FakeUpdates.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "shell/OnboardingView.h"
#include "shell/SettingsView.h"
#include "tests/shell/ShellFakes.h"

namespace tarvolen {
namespace {

TEST(SettingsViewTest, ShowsTheLoginItemTheUpdateStateAndTheVersion) {
  fake::ManualRuntime runtime;
  fake::FakeLoginItems items;
  fake::FakeLocalization localization;
  fake::FakeUpdates updates;
  items.current = LoginItemStatus::requiresApproval;
  updates.automaticallyChecks = true;
  LaunchAtLogin login(items, localization);
  Updater updater(updates, runtime.mainQueue());
  // The updater receives the service's state through the main queue; nothing is left pending when
  // the first view is made.
  runtime.runUntilIdle();

  // A login item that still waits for approval already counts as switched on, and the view marks
  // the waiting separately.
  EXPECT_EQ(SettingsView::make(login, updater, "1.2"),
            (SettingsView{true, true, std::nullopt, true, false, "Sürüm 1.2"}));

  items.failure = LoginItemError{"denied"};
  // The fake refuses the change, so the login item keeps its earlier state and the view shows it
  // still on, with the reason in the message.
  login.setEnabled(false);
  updates.setCanCheck(true);
  runtime.runUntilIdle();
  EXPECT_EQ(SettingsView::make(login, updater, std::nullopt),
            (SettingsView{true, true, "Değiştirilemedi: denied", true, true, "Sürüm ?"}));
}

TEST(OnboardingViewTest, RowsFollowThePermissions) {
  fake::ManualRuntime runtime;
  fake::FakeDefaults defaults;
  fake::FakePermissions permissions;
  fake::FakeWorkspace workspace;
  testing::RecordingApplication application;
  Onboarding onboarding(defaults, permissions, workspace, application);
  permissions.accessibility = true;
  permissions.screenCapture = true;
  // Created after both grants are set, since it reads them on creation; the first view needs no
  // poll.
  PermissionState state(runtime, permissions, onboarding);

  auto view = OnboardingView::make(state);
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(view.rows[0].title, "Erişilebilirlik");
  EXPECT_EQ(view.rows[1].title, "Ekran Kaydı");
  EXPECT_TRUE(view.rows[0].granted && view.rows[1].granted);
  EXPECT_FALSE(view.showsRelaunchRow);

  permissions.screenCapture = false;
  onboarding.requestScreenRecording();
  // The revoked permission and the remembered request both reach the state only with the next
  // poll.
  runtime.advance(1);
  // The old view is a snapshot and would still show the row as granted.
  view = OnboardingView::make(state);
  EXPECT_FALSE(view.rows[1].granted);
  EXPECT_EQ(view.rows[1].action, OnboardingView::Action::requestScreenRecording);
  EXPECT_TRUE(view.showsRelaunchRow);
}

}  // namespace
}  // namespace tarvolen
