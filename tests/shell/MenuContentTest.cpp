/*
 * Checks the menu as plain data, without drawing it. State flows from the permission, update and
 * shortcut fakes through setting and updater into menu.entries(), which is called again after a
 * change because the returned vector is a snapshot. menu.perform() sends commands the other way,
 * and the recording fakes show where they land. Update changes need runtime.runUntilIdle() before
 * they can be seen, while a new shortcut shows at once.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeDefaults.h"
#include "backends/fake/FakeHotKeyService.h"
#include "backends/fake/FakePermissions.h"
#include "backends/fake/FakeSystemLog.h"
#include "backends/fake/FakeUpdates.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "platform/KeyEvent.h"
#include "shell/MenuContent.h"
#include "tests/shell/ShellFakes.h"

namespace tarvolen {
namespace {

// Keeps only order, titles and separators, so a whole menu compares in one expectation; commands,
// key equivalents and enabled flags are dropped and need checks of their own.
std::vector<std::string> titles(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (auto& e : entries) out.push_back(e.isSeparator ? "---" : e.title);
  return out;
}

// The leading :: on the base class matters: ShellFakes.h declares tarvolen::testing, so an
// unqualified testing::Test would be looked up there and not in GoogleTest.
class MenuContentTest : public ::testing::Test {
 protected:
  fake::ManualRuntime runtime;
  fake::FakeDefaults defaults;
  fake::FakeHotKeyService service;
  fake::FakeSystemLog log;
  fake::FakePermissions permissions;
  fake::FakeWorkspace workspace;
  fake::FakeUpdates updates;
  testing::RecordingApplication application;
  testing::RecordingSession session;
  // Declaration order is construction order: center is built from service, runtime and log,
  // setting from center, and menu from the rest, so each must stay below what it uses.
  HotKeyCenter center{service, runtime.mainQueue(), log};
  ShortcutSetting setting{defaults, center, [] {}};
  Updater updater{updates, runtime.mainQueue()};
  MenuContent menu{{setting, updater, permissions, session, application, workspace}};
};

TEST_F(MenuContentTest, TheSetupEntryAppearsOnlyWhileAPermissionIsMissing) {
  const std::vector<std::string> complete{"Ekranda ara  ⌃⌥F", "---", "Ayarlar…",
                                          "Güncellemeleri Denetle…", "Çıkış"};
  const std::vector<std::string> missing{
      "Ekranda ara  ⌃⌥F",        "---",  "İzinler eksik — Kurulum…", "---", "Ayarlar…",
      "Güncellemeleri Denetle…", "Çıkış"};
  struct Case {
    bool accessibility;
    bool screenCapture;
    std::vector<std::string> expected;
    int screenCaptureChecks;
  };
  // Accessibility is asked first. When it is missing, the setup entry is needed whatever the other
  // answer is, so screen capture is not checked at all (0); otherwise one build of the menu checks
  // it exactly once.
  const Case cases[] = {{true, true, complete, 1},
                        {true, false, missing, 1},
                        {false, true, missing, 0},
                        {false, false, missing, 0}};
  for (const auto& c : cases) {
    permissions.accessibility = c.accessibility;
    permissions.screenCapture = c.screenCapture;
    // The four cases share one fake, so without this reset the count would carry over from the
    // case before.
    permissions.screenCaptureChecks = 0;
    EXPECT_EQ(titles(menu.entries()), c.expected);
    EXPECT_EQ(permissions.screenCaptureChecks, c.screenCaptureChecks);
  }
}

TEST_F(MenuContentTest, EntriesCarryTheirCommandsAndKeyEquivalents) {
  permissions.accessibility = permissions.screenCapture = true;
  auto entries = menu.entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].command, MenuCommand::openSearch);
  EXPECT_EQ(entries[0].keyEquivalent, std::nullopt);
  EXPECT_TRUE(entries[1].isSeparator);
  EXPECT_EQ(entries[2], (MenuEntry{false, "Ayarlar…", true, KeyEquivalent{",", kModifierCommand},
                                   MenuCommand::openSettings}));
  EXPECT_EQ(entries[3].command, MenuCommand::checkForUpdates);
  EXPECT_EQ(entries[4], (MenuEntry{false, "Çıkış", true, KeyEquivalent{"q", kModifierCommand},
                                   MenuCommand::quit}));
}

TEST_F(MenuContentTest, TheUpdateEntryFollowsTheUpdateServiceAndTheFirstEntryTheShortcut) {
  permissions.accessibility = permissions.screenCapture = true;
  int rebuilds = 0;
  auto subscriptions = menu.observe([&] { ++rebuilds; });
  // Delivers the value the updater queued when it was created, so the change below is the only
  // thing left to wait for.
  runtime.runUntilIdle();
  EXPECT_FALSE(menu.entries()[3].isEnabled);

  updates.setCanCheck(true);
  EXPECT_FALSE(menu.entries()[3].isEnabled) << "delivered on the main queue";
  runtime.runUntilIdle();
  EXPECT_TRUE(menu.entries()[3].isEnabled);
  updates.setCanCheck(false);
  runtime.runUntilIdle();
  EXPECT_FALSE(menu.entries()[3].isEnabled);
  // A lower bound only: the two changes of canCheck must each cause a rebuild, and extra
  // notifications are allowed.
  EXPECT_GE(rebuilds, 2);

  int before = rebuilds;
  // The queue is not run after this: the rebuild and the new title must both be there when set()
  // returns.
  setting.binding().set(HotKey{40, 0x120000, "⇧⌘K"});
  EXPECT_GT(rebuilds, before);
  EXPECT_EQ(menu.entries()[0].title, "Ekranda ara  ⇧⌘K");
}

TEST_F(MenuContentTest, Commands) {
  menu.perform(MenuCommand::openSearch);
  menu.perform(MenuCommand::openSearch);
  EXPECT_EQ(session.opens, 2) << "the menu opens again rather than toggling";
  EXPECT_EQ(session.closes, 0);

  menu.perform(MenuCommand::openOnboarding);
  menu.perform(MenuCommand::openSettings);
  menu.perform(MenuCommand::quit);
  // Each opened window is followed by its own "activate", so the order of the log matters as much
  // as its content.
  EXPECT_EQ(application.log, (std::vector<std::string>{"open onboarding", "activate",
                                                       "open settings", "activate", "terminate"}));

  menu.perform(MenuCommand::checkForUpdates);
  // The update check brings the application forward through the workspace, not through
  // application.activate().
  EXPECT_EQ(workspace.selfActivations, 1);
  EXPECT_EQ(updates.checkCount, 1);
}

}  // namespace
}  // namespace tarvolen
