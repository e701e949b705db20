/*
 * Exercises the settings window offscreen against the fake shell services: recording and refusing
 * shortcuts, the login switch, the list of applications closed to accessibility and the update
 * section. Clicks and keys go to the real widgets, and the effects are read back from the fakes
 * and from the texts on screen. Work posted to the manual main queue waits for settle(), so the
 * tests call it before they read what that work updates.
 */
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include "tests/ui/QtShellFixture.h"
#include "ui/qt/QtClosedApplicationsView.h"
#include "ui/qt/QtSettingsWindow.h"
#include "ui/qt/QtShortcutRecorderButton.h"

namespace tarvolen::testing {
namespace {

class QtSettingsWindowTest : public QtShellTest {
 protected:
  std::unique_ptr<QtSettingsWindow> makeWindow(bool showsUpdates = false) {
    auto window = std::make_unique<QtSettingsWindow>(
        QtSettingsWindow::Dependencies{setting, launchAtLogin, updater, keyMonitors, sound,
                                       localization, permissions, showsUpdates, "1.2"});
    window->show();
    settle();
    return window;
  }
  // On the box: the switch's row is wider than its text.
  static void clickSwitch(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  }
  // A hidden label reads as empty, so one comparison covers both visibility and text. isHidden()
  // looks at the label's own flag, not at whether its parents are shown.
  static QString shown(QLabel* label) { return label->isHidden() ? QString() : label->text(); }
};

TEST_F(QtSettingsWindowTest, RecordsAShortcutThatIsStoredRegisteredAndShown) {
  auto window = makeWindow();
  QtShortcutRecorderButton* button = window->recorderButton();
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Tarvolen Ayarları"));
  EXPECT_EQ(window->width(), 420);
  EXPECT_EQ(button->text(), QString::fromUtf8("⌃⌥F"));

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(button->text(), QString::fromUtf8("Kısayola bas…"));
  EXPECT_TRUE(hotKeys.active.empty()) << "no global shortcut while recording";

  // Keys sent to the native window take Qt's usual path for window input instead of going straight
  // to one widget.
  QWindow* native = window->windowHandle();
  QTest::keyClick(native, Qt::Key_A, Qt::ShiftModifier);  // refused: no command key
  // A refused combination beeps and leaves the recorder listening, so the next key can still be
  // accepted.
  EXPECT_EQ(sound.beeps, 1);
  EXPECT_EQ(button->text(), QString::fromUtf8("Kısayola bas…"));
  QTest::keyClick(native, Qt::Key_Return, Qt::MetaModifier);
  settle();
  // The same shortcut is stored with modifiers 0x100000 and registered with 0x100: the setting and
  // the hot-key service encode them differently, so the two values must not be compared.
  EXPECT_EQ(setting.hotKey(), (HotKey{36, 0x100000, "⌘↩"}));
  EXPECT_EQ(button->text(), QString::fromUtf8("⌘↩"));
  EXPECT_TRUE(hotKeys.isRegistered(36, 0x100));
  EXPECT_EQ(hotKeys.active.size(), 1u);
  auto stored = defaults.object("searchHotKey");
  ASSERT_TRUE(stored.has_value());
  // std::get throws if the default was stored as anything but bytes, which fails the test.
  const auto& data = std::get<DefaultsData>(*stored);
  EXPECT_EQ(decodeHotKey(std::string(data.begin(), data.end())), setting.hotKey());

  // Escape cancels; closing the window while recording gives the shortcut back.
  for (bool byClosing : {false, true}) {
    // Escape takes the first round because the second one closes the window that holds the button.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(hotKeys.active.empty());
    if (byClosing)
      window->close();
    else
      QTest::keyClick(native, Qt::Key_Escape, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(button->recorder().isRecording());
    EXPECT_EQ(button->text(), QString::fromUtf8("⌘↩"));
    EXPECT_TRUE(hotKeys.isRegistered(36, 0x100)) << (byClosing ? "closing" : "Escape");
  }
}

TEST_F(QtSettingsWindowTest, RefusedShortcutIsShownAsRefusedWhileTheOldOneWorks) {
  auto window = makeWindow();
  EXPECT_EQ(shown(window->refusedLabel()), QString());
  // Held before the recording starts, so that the attempt to register is what fails.
  hotKeys.heldElsewhere = {{40, 0x1800}};  // Control-Option-K
  QTest::mouseClick(window->recorderButton(), Qt::LeftButton);
  QTest::keyClick(window->windowHandle(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  settle();
  EXPECT_EQ(shown(window->refusedLabel()),
            QString::fromUtf8("⌃⌥K kaydedilemedi: başka bir uygulama onu kullanıyor. ⌃⌥F "
                              "çalışmaya devam ediyor."));
  EXPECT_EQ(window->recorderButton()->text(), QString::fromUtf8("⌃⌥F"));
  // Key 3 is the F still named on the button, with the same 0x1800 modifiers as the refused K.
  EXPECT_TRUE(hotKeys.isRegistered(3, 0x1800));
  hotKeys.press(3, 0x1800);
  runtime.runUntilIdle();
  EXPECT_EQ(toggles, 1);

  // A combination that registers clears the note.
  QTest::mouseClick(window->recorderButton(), Qt::LeftButton);
  QTest::keyClick(window->windowHandle(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
  settle();
  EXPECT_EQ(shown(window->refusedLabel()), QString());
  EXPECT_EQ(window->recorderButton()->text(), QString::fromUtf8("⌃⌥J"));
}

TEST_F(QtSettingsWindowTest, LoginSwitchFollowsTheLoginItem) {
  auto window = makeWindow();
  QCheckBox* login = window->launchAtLoginSwitch();
  EXPECT_EQ(login->text(), QString::fromUtf8("Mac açılınca başlat"));
  EXPECT_FALSE(login->isChecked());

  clickSwitch(login);
  settle();
  EXPECT_EQ(loginItems.registerCount, 1);
  EXPECT_TRUE(login->isChecked());
  EXPECT_EQ(shown(window->errorLabel()), QString());

  loginItems.failure = LoginItemError{"autostart klasörü yazılamıyor"};
  clickSwitch(login);
  settle();
  EXPECT_EQ(shown(window->errorLabel()),
            QString::fromUtf8("Değiştirilemedi: autostart klasörü yazılamıyor"));
  // A click flips a check box by itself, so after the failure the window has to set it back to the
  // login item's state, which is still enabled.
  EXPECT_TRUE(login->isChecked()) << "the switch shows the real state after a failure";

  loginItems.failure.reset();
  clickSwitch(login);
  settle();
  EXPECT_FALSE(login->isChecked());
  EXPECT_EQ(shown(window->errorLabel()), QString()) << "a later change clears the error";

  // Removed elsewhere while the window was hidden: showing it again reads the real state.
  loginItems.current = LoginItemStatus::enabled;
  window->hide();
  window->show();
  settle();
  EXPECT_TRUE(login->isChecked());
}

TEST_F(QtSettingsWindowTest, ShowsTheApplicationsClosedToAccessibilityWhenShown) {
  // Filled before makeWindow(), which shows the window; the second half hides and shows it again
  // so that the emptied list is picked up.
  permissions.closed = {{41, "Chromium"}};
  auto window = makeWindow();
  ASSERT_FALSE(window->closedApplications()->isHidden());
  EXPECT_EQ(window->closedApplications()->namesLabel()->text(), QString::fromUtf8("• Chromium"));
  permissions.closed.clear();
  window->hide();
  window->show();
  settle();
  EXPECT_TRUE(window->closedApplications()->isHidden());
}

TEST_F(QtSettingsWindowTest, UpdateSectionOnlyWithAnUpdateMechanism) {
  for (bool showsUpdates : {false, true}) {
    auto window = makeWindow(showsUpdates);
    auto texts = window->findChildren<QCheckBox*>();
    // Stays false both when the box is missing and when it exists but is hidden, so either way of
    // leaving the section out passes.
    bool automaticChecksShown = false;
    for (auto* box : texts)
      if (box->text() == QString::fromUtf8("Güncellemeleri otomatik denetle"))
        automaticChecksShown = box->isVisibleTo(window.get());
    EXPECT_EQ(automaticChecksShown, showsUpdates);
  }
}

}  // namespace
}  // namespace tarvolen::testing
