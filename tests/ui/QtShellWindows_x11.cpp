// The status-area icon and the settings window on a real X server (run by desktop.sh): a tray host
// that starts after the icon, and shortcuts recorded through the window with XTest keys.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "backends/fake/FakeDefaults.h"
#include "backends/fake/FakeLoginItems.h"
#include "backends/fake/FakePermissions.h"
#include "backends/fake/FakeSound.h"
#include "backends/fake/FakeSystemLog.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/linux/LinuxPermissions.h"
#include "backends/linux/X11HotKeyService.h"
#include "backends/linux/XdgLoginItems.h"
#include "runtime/ThreadRuntime.h"
#include "shell/LaunchAtLogin.h"
#include "shell/MenuContent.h"
#include "shell/Onboarding.h"
#include "shell/Updater.h"
#include "shortcuts/HotKeyCenter.h"
#include "shortcuts/ShortcutSetting.h"
#include "tests/linux/TestSession.h"
#include "tests/shell/ShellFakes.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/QtLocalKeyMonitors.h"
#include "ui/qt/QtMainQueue.h"
#include "ui/qt/QtOnboardingWindow.h"
#include "ui/qt/QtPermissionRow.h"
#include "ui/qt/QtSettingsWindow.h"
#include "ui/qt/QtShortcutRecorderButton.h"
#include "ui/qt/QtStatusIcon.h"
#include "ui/qt/X11NativeEventFilter.h"

// Xlib's macros break Qt headers included after it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tarvolen::testing {
namespace {

xcb_connection_t* qtConnection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Our services as the application wires them: the hot keys on Qt's own connection.
class QtShellX11Test : public ::testing::Test {
 protected:
  QtShellX11Test() : hotKeys(qtConnection()), display_(XOpenDisplay(nullptr)) {
    events.add([this](const xcb_generic_event_t* event) { return hotKeys.handleEvent(event); });
    QCoreApplication::instance()->installNativeEventFilter(&events);
    setting.registerCurrent();
  }
  ~QtShellX11Test() override {
    center.unregisterAll();
    QCoreApplication::instance()->removeNativeEventFilter(&events);
    if (display_) XCloseDisplay(display_);
  }
  void SetUp() override { ASSERT_NE(display_, nullptr) << "needs a display"; }

  void click(QPoint at) {
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeButtonEvent(display_, 1, False, 0);
    XFlush(display_);
  }
  // Presses the modifiers, the key, and lets everything go in reverse.
  void press(std::initializer_list<KeySym> modifiers, KeySym key) {
    for (KeySym m : modifiers) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, m), True, 0);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, 0);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, 0);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *m), False, 0);
    XFlush(display_);
  }
  void clickOn(QWidget* widget, QPoint at) { click(widget->mapToGlobal(at)); }
  void clickOn(QWidget* widget) { clickOn(widget, widget->rect().center()); }
  // Saved only when asked for, to look at by hand.
  static void screenshot(const char* name) {
    const char* folder = std::getenv("TARVOLEN_TEST_SCREENSHOTS");
    if (!folder) return;
    // A moment for the windows to paint and the compositor to show them.
    QDeadlineTimer painted(400);
    while (!painted.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString("%1/%2.png").arg(folder, name));
  }

  QApplication& app = testApplication();
  QtMainQueue mainQueue;
  X11NativeEventFilter events;
  linux_backend::X11HotKeyService hotKeys;
  fake::FakeSystemLog log;
  fake::FakeDefaults defaults;
  fake::FakeLoginItems loginItems;
  fake::FakePermissions permissions;
  fake::FakeWorkspace workspace;
  fake::FakeSound sound;
  NoUpdates updates;
  Untranslated localization;
  RecordingApplication application;
  RecordingSession session;
  QtLocalKeyMonitors keyMonitors;
  HotKeyCenter center{hotKeys, mainQueue, log};
  int toggles = 0;
  ShortcutSetting setting{defaults, center, [this] { ++toggles; }};
  LaunchAtLogin launchAtLogin{loginItems, localization};
  Updater updater{updates, mainQueue};
  Display* display_;
};

TEST_F(QtShellX11Test, TrayMenuOnAnXEmbedHostThatStartsLater) {
  MenuContent content({setting, updater, permissions, session, application, workspace});
  std::ostringstream notice;
  QtStatusIcon icon(content, {}, notice);
  EXPECT_EQ(notice.str(), std::string(QtStatusIcon::kNoStatusAreaNotice) + "\n");

  QProcess trayer;
  trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                          "120", "--height", "32", "--transparent", "false", "--tint", "0xdddddd"});
  ASSERT_TRUE(trayer.waitForStarted());
  ASSERT_TRUE(processEventsUntil([&] {
    QRect at = icon.trayIcon()->geometry();
    return QSystemTrayIcon::isSystemTrayAvailable() && at.width() > 0 && at.y() < 40;
  })) << "docked into the tray";

  screenshot("tray");
  click(icon.trayIcon()->geometry().center());
  ASSERT_TRUE(processEventsUntil([&] { return icon.menu()->isVisible(); }));
  std::vector<std::string> titles;
  for (QAction* action : icon.menu()->actions())
    titles.push_back(action->isSeparator() ? "---" : action->text().toStdString());
  const std::vector<std::string> expected = {
      "Ekranda ara  ⌃⌥F", "---", "İzinler eksik — Kurulum…", "---", "Ayarlar…", "Çıkış"};
  EXPECT_EQ(titles, expected);
  screenshot("tray-menu");

  QAction* settings = icon.menu()->actions()[4];
  click(icon.menu()->mapToGlobal(icon.menu()->actionGeometry(settings).center()));
  ASSERT_TRUE(processEventsUntil([&] { return !application.log.empty(); }));
  EXPECT_EQ(application.log.front(), "open settings");
  trayer.terminate();
  trayer.waitForFinished();
}

TEST_F(QtShellX11Test, ShortcutRecordedInTheWindowIsStoredAndWorks) {
  QtSettingsWindow window({setting, launchAtLogin, updater, keyMonitors, sound, localization,
                           permissions, false, std::nullopt});
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
  QtShortcutRecorderButton* button = window.recorderButton();
  click(button->mapToGlobal(button->rect().center()));
  ASSERT_TRUE(processEventsUntil([&] { return button->recorder().isRecording(); }));
  screenshot("settings-recording");

  press({XK_Control_L, XK_Alt_L}, XK_k);
  ASSERT_TRUE(processEventsUntil([&] { return !button->recorder().isRecording(); }));
  EXPECT_EQ(setting.hotKey(), (HotKey{40, 0xC0000, "⌃⌥K"}));
  EXPECT_EQ(button->text(), QString::fromUtf8("⌃⌥K"));
  EXPECT_TRUE(defaults.object("searchHotKey").has_value());
  screenshot("settings");

  // The new combination works from anywhere; the old one is free again.
  press({XK_Control_L, XK_Alt_L}, XK_k);
  ASSERT_TRUE(processEventsUntil([&] { return toggles == 1; }));
  press({XK_Control_L, XK_Alt_L}, XK_f);
  processEventsUntil([&] { return toggles > 1; });
  EXPECT_EQ(toggles, 1);
}

TEST_F(QtShellX11Test, RefusedShortcutIsShownAndTheOldOneKeepsWorking) {
  // Another client holds Control-Alt-J with NumLock on: the press without it still reaches us, the
  // registration of every lock variant fails.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XGrabKey(other, XKeysymToKeycode(other, XK_j), ControlMask | Mod1Mask | Mod2Mask,
           DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
  XSync(other, False);

  QtSettingsWindow window({setting, launchAtLogin, updater, keyMonitors, sound, localization,
                           permissions, false, std::nullopt});
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
  clickOn(window.recorderButton());
  ASSERT_TRUE(
      processEventsUntil([&] { return window.recorderButton()->recorder().isRecording(); }));
  press({XK_Control_L, XK_Alt_L}, XK_j);
  ASSERT_TRUE(processEventsUntil([&] { return !window.refusedLabel()->isHidden(); }));
  EXPECT_EQ(window.refusedLabel()->text(),
            QString::fromUtf8("⌃⌥J kaydedilemedi: başka bir uygulama onu kullanıyor. ⌃⌥F "
                              "çalışmaya devam ediyor."));
  EXPECT_EQ(window.recorderButton()->text(), QString::fromUtf8("⌃⌥F"));
  screenshot("settings-refused");

  press({XK_Control_L, XK_Alt_L}, XK_f);
  EXPECT_TRUE(processEventsUntil([&] { return toggles == 1; })) << "the old shortcut still works";
  XCloseDisplay(other);
}

TEST_F(QtShellX11Test, FirstRunWindowForAReachableAndAnUnreachableAccessibilityBus) {
  auto setSessionSwitch = [](bool on) { ASSERT_TRUE(setSessionAccessibility(on)); };
  ThreadRuntime runtime(std::make_shared<QtMainQueue>());
  auto makeWindow = [&](Permissions& linux, Onboarding& onboarding) {
    auto window = std::make_unique<QtOnboardingWindow>(QtOnboardingWindow::Dependencies{
        runtime, linux, onboarding, setting, launchAtLogin, keyMonitors, sound, localization,
        [&linux] { linux.promptForAccessibilityTrust(); }, [] {}});
    window->show();
    return window;
  };
  struct Case {
    const char* name;
    bool reachable;
    const char* problem;
  };
  const Case cases[] = {
      {"reachable, switched off", true, linux_backend::LinuxPermissions::kSwitchedOff},
      {"unreachable", false, linux_backend::LinuxPermissions::kNoSessionBus},
  };
  for (const auto& c : cases) {
    setSessionSwitch(false);
    std::optional<ScopedVariable> noBus;
    if (!c.reachable) noBus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    linux_backend::LinuxPermissions linux(true, {});
    Onboarding onboarding(defaults, linux, workspace, application);
    auto window = makeWindow(linux, onboarding);
    QtPermissionRow* row = window->accessibilityRow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); })) << c.name;
    EXPECT_FALSE(row->isGranted()) << c.name;
    EXPECT_EQ(row->problemLabel()->text(), QString::fromUtf8(c.problem)) << c.name;
    EXPECT_TRUE(window->screenRecordingRow()->isGranted()) << "an X11 display is captured";
    screenshot(c.reachable ? "first-run-reachable" : "first-run-unreachable");

    // Each poll assigns its three flags: the click's own poll and one of the timer's.
    int notifications = 0;
    auto counting = window->permissionState().observe([&] { ++notifications; });
    clickOn(row->grantButton());
    // Switched on at once where the bus answers; after a poll of the timer the row is as the bus
    // has it.
    ASSERT_TRUE(processEventsUntil([&] { return row->isGranted() || notifications >= 6; }))
        << c.name;
    processEventsUntil([&] { return notifications >= 6; });
    bool granted = row->isGranted();
    EXPECT_EQ(granted, c.reachable) << c.name;
    if (granted) screenshot("first-run-granted");
    EXPECT_EQ(row->problemLabel()->isHidden(), c.reachable) << c.name;
  }
  setSessionSwitch(true);
}

TEST_F(QtShellX11Test, LoginSwitchCreatesAndRemovesTheAutostartFile) {
  std::filesystem::path entry = linux_backend::XdgLoginItems::defaultEntry();
  std::filesystem::remove(entry);
  linux_backend::XdgLoginItems xdg(entry, "/usr/bin/tarvolen", [](const auto&) {});
  LaunchAtLogin login(xdg, localization);
  QtSettingsWindow window({setting, login, updater, keyMonitors, sound, localization, permissions,
                           false, std::nullopt});
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
  QCheckBox* box = window.launchAtLoginSwitch();
  QPoint onTheBox(8, box->height() / 2);

  clickOn(box, onTheBox);
  ASSERT_TRUE(processEventsUntil([&] { return box->isChecked(); }));
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::ifstream file(entry);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Exec=/usr/bin/tarvolen"), std::string::npos) << text;

  clickOn(box, onTheBox);
  ASSERT_TRUE(processEventsUntil([&] { return !box->isChecked(); }));
  EXPECT_FALSE(std::filesystem::exists(entry));
}

}  // namespace
}  // namespace tarvolen::testing
