#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "tests/ui/QtShellFixture.h"
#include "ui/qt/QtClosedApplicationsView.h"
#include "ui/qt/QtOnboardingWindow.h"
#include "ui/qt/QtPermissionRow.h"

namespace tarvolen::testing {
namespace {

class QtOnboardingWindowTest : public QtShellTest {
 protected:
  // The two callbacks only count, and they hold this fixture, so the window must not outlive it.
  // The window comes back shown and settled, ready to be read or clicked.
  std::unique_ptr<QtOnboardingWindow> makeWindow() {
    auto window = std::make_unique<QtOnboardingWindow>(QtOnboardingWindow::Dependencies{
        runtime, permissions, onboarding, setting, launchAtLogin, keyMonitors, sound, localization,
        [this] { ++accessibilityRequests; }, [this] { ++relaunches; }});
    window->show();
    settle();
    return window;
  }
  // One poll of the permissions, a second after the last.
  void tick() {
    // Moves the runtime's own clock, so no real second passes; settle() then lets the widgets take
    // up the result.
    runtime.advance(PermissionState::kPollInterval);
    settle();
  }
  // isHidden() looks at the button's own state, so the answer does not depend on whether its
  // parents are on screen.
  static bool grantShown(QtPermissionRow* row) { return !row->grantButton()->isHidden(); }

  int accessibilityRequests = 0;
  int relaunches = 0;
};

TEST_F(QtOnboardingWindowTest, RowsFollowThePermissionsEverySecond) {
  struct Case {
    bool accessibility;
    bool screenCapture;
  };
  // All four combinations, ordered so that accessibility is also withdrawn between the second and
  // third: a row must be able to go back to asking.
  const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  auto window = makeWindow();
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Tarvolen Kurulumu"));
  EXPECT_EQ(window->width(), 520);
  for (const auto& c : cases) {
    permissions.accessibility = c.accessibility;
    permissions.screenCapture = c.screenCapture;
    tick();
    EXPECT_EQ(window->accessibilityRow()->isGranted(), c.accessibility);
    EXPECT_EQ(grantShown(window->accessibilityRow()), !c.accessibility);
    EXPECT_EQ(window->screenRecordingRow()->isGranted(), c.screenCapture);
    EXPECT_EQ(grantShown(window->screenRecordingRow()), !c.screenCapture);
    EXPECT_TRUE(window->relaunchRow()->isHidden()) << "nothing asked for in this run";
  }

  // Closing the window stops the polling.
  int checks = permissions.accessibilityChecks;
  // Five more intervals pass after the window is gone. A poll left running would raise the count
  // taken just before.
  window.reset();
  runtime.advance(5 * PermissionState::kPollInterval);
  EXPECT_EQ(permissions.accessibilityChecks, checks);
}

TEST_F(QtOnboardingWindowTest, GrantButtonsAskAndTheRelaunchRowAppearsWhileCaptureIsMissing) {
  auto window = makeWindow();
  QTest::mouseClick(window->accessibilityRow()->grantButton(), Qt::LeftButton);
  EXPECT_EQ(accessibilityRequests, 1);
  permissions.accessibility = true;  // the bus was switched on
  tick();
  EXPECT_TRUE(window->accessibilityRow()->isGranted());

  // The request is answered with no, so capture stays missing after it was asked for. That pair is
  // what brings up the relaunch row; missing capture alone does not, as the test above shows.
  permissions.screenCaptureRequestAnswer = false;
  QTest::mouseClick(window->screenRecordingRow()->grantButton(), Qt::LeftButton);
  EXPECT_EQ(permissions.screenCaptureRequests, 1);
  tick();
  ASSERT_FALSE(window->relaunchRow()->isHidden());
  auto* relaunch = window->relaunchRow()->findChild<QPushButton*>();
  ASSERT_NE(relaunch, nullptr);
  EXPECT_EQ(relaunch->text(), QString::fromUtf8("Yeniden Aç"));
  QTest::mouseClick(relaunch, Qt::LeftButton);
  EXPECT_EQ(relaunches, 1);

  // Once capture is granted the row goes away by the next poll, even though it was asked for in
  // this run.
  permissions.screenCapture = true;
  tick();
  EXPECT_TRUE(window->relaunchRow()->isHidden());
}

TEST_F(QtOnboardingWindowTest, ListsTheApplicationsClosedToAccessibilityWithTheRemedy) {
  auto window = makeWindow();
  QtClosedApplicationsView* closed = window->closedApplications();
  EXPECT_TRUE(closed->isHidden());
  // The second name looks like markup on purpose: it must appear letter by letter, which the plain
  // text format ensures.
  permissions.closed = {{41, "Chromium"}, {42, "<b>Code</b>"}};
  tick();
  ASSERT_FALSE(closed->isHidden());
  EXPECT_EQ(closed->namesLabel()->text(), QString::fromUtf8("• Chromium\n• <b>Code</b>"));
  EXPECT_EQ(closed->namesLabel()->textFormat(), Qt::PlainText);
  bool remedyShown = false;
  // Both the switch and the variable must stand in the same label; finding them in two separate
  // labels does not count.
  for (auto* label : closed->findChildren<QLabel*>())
    remedyShown |= label->text().contains("--force-renderer-accessibility") &&
                   label->text().contains("ACCESSIBILITY_ENABLED=1");
  EXPECT_TRUE(remedyShown);
  permissions.closed.clear();
  tick();
  EXPECT_TRUE(closed->isHidden());
}

TEST_F(QtOnboardingWindowTest, ReturnStartsWithPermissionsMissing) {
  auto window = makeWindow();
  EXPECT_EQ(window->startButton()->text(), QString::fromUtf8("Başla"));
  // Focus is put on the switch, so Return has to start from there and not only when the start
  // button has the focus.
  window->launchAtLoginSwitch()->setFocus();
  QTest::keyClick(window->windowHandle(), Qt::Key_Return);
  settle();
  EXPECT_TRUE(defaults.boolForKey("onboardingCompleted"));
  // Compares the whole log, so a second dismissal or any other logged call fails too.
  EXPECT_EQ(application.log, std::vector<std::string>{"dismiss onboarding"});
}

}  // namespace
}  // namespace tarvolen::testing
