/*
 * Exercises the status icon's menu against the fixture's recorded shell state. One test compares
 * the whole list of entries before and after a change of permissions and hot key, one triggers
 * entries and looks at what they called, and one looks at the text written when there is no status
 * area. Changes and triggered commands are followed by settle() before the result is checked,
 * since commands are deferred rather than run inside trigger().
 */
#include <QMenu>
#include <QSystemTrayIcon>
#include <sstream>

#include "tests/ui/QtShellFixture.h"
#include "ui/qt/QtStatusIcon.h"

namespace tarvolen::testing {
namespace {

class QtStatusIconTest : public QtShellTest {
 protected:
  // Declared above `content` because members are initialised in order and `content` is built from
  // it.
  RecordingSession session;
  MenuContent content{{setting, updater, permissions, session, application, workspace}};

  // Separators become "---", so one vector comparison covers texts, order and grouping.
  static std::vector<std::string> titles(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* action : menu->actions())
      out.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    return out;
  }
  // The match is exact: the search entry is found only with its shortcut and both spaces in the
  // title. Null when no entry matches.
  static QAction* action(QMenu* menu, const char* title) {
    for (QAction* action : menu->actions())
      if (action->text() == QString::fromUtf8(title)) return action;
    return nullptr;
  }
};

TEST_F(QtStatusIconTest, MenuShowsTheEntriesOfTheMomentWithoutTheUpdateEntry) {
  std::ostringstream notice;
  QtStatusIcon icon(content, {}, notice);
  const std::vector<std::string> missing = {
      "Ekranda ara  ⌃⌥F", "---", "İzinler eksik — Kurulum…", "---", "Ayarlar…", "Çıkış"};
  EXPECT_EQ(titles(icon.menu()), missing);

  permissions.accessibility = true;
  permissions.screenCapture = true;
  // The hot key's display text is what reappears at the end of the first entry below.
  setting.hotKey.set(HotKey{40, 0x120000, "⇧⌘K"});
  settle();
  const std::vector<std::string> granted = {"Ekranda ara  ⇧⌘K", "---", "Ayarlar…", "Çıkış"};
  EXPECT_EQ(titles(icon.menu()), granted);
  EXPECT_FALSE(icon.trayIcon()->icon().isNull());
}

TEST_F(QtStatusIconTest, EntriesRunTheirCommandsAfterTheMenuCloses) {
  std::ostringstream notice;
  QtStatusIcon icon(content, {true}, notice);
  ASSERT_NE(action(icon.menu(), "Güncellemeleri Denetle…"), nullptr);
  EXPECT_FALSE(action(icon.menu(), "Güncellemeleri Denetle…")->isEnabled());

  action(icon.menu(), "Ayarlar…")->trigger();
  // trigger() has returned, yet no command has run; that happens only while settle() serves the
  // event loop.
  EXPECT_TRUE(application.log.empty());
  settle();
  EXPECT_EQ(application.log, (std::vector<std::string>{"open settings", "activate"}));
  action(icon.menu(), "Ekranda ara  ⌃⌥F")->trigger();
  settle();
  EXPECT_EQ(session.opens, 1);
  action(icon.menu(), "Çıkış")->trigger();
  settle();
  EXPECT_EQ(application.log.back(), "terminate");
}

TEST_F(QtStatusIconTest, WithoutAStatusAreaSaysOnceHowToReachTheSettings) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has none";
  std::ostringstream notice;
  QtStatusIcon icon(content, {}, notice);
  // A second build gives the notice another chance to be written; the exact comparison below fails
  // if it appears twice.
  icon.rebuild();
  settle();
  EXPECT_EQ(notice.str(), std::string(QtStatusIcon::kNoStatusAreaNotice) + "\n");
}

}  // namespace
}  // namespace tarvolen::testing
