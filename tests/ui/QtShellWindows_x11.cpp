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
#include <regex>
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
#include "tests/linux/SessionEnvironment.h"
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

// The connection Qt itself uses. The application must exist and run on the xcb platform: on
// another one nativeInterface() returns null.
xcb_connection_t* qtConnection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Our services as the application wires them: the hot keys on Qt's own connection.
class QtShellX11Test : public ::testing::Test {
 protected:
  QtShellX11Test() : hotKeys(qtConnection()), display_(XOpenDisplay(nullptr)) {
    // Key events for the grabs arrive on Qt's connection, where Qt reads them first, so the
    // service gets to see them through this filter. It is installed before the shortcut is
    // registered.
    events.add([this](const xcb_generic_event_t* event) { return hotKeys.handleEvent(event); });
    QCoreApplication::instance()->installNativeEventFilter(&events);
    setting.registerCurrent();
  }
  ~QtShellX11Test() override {
    // The grabs are given up while the connection and the service are still there. The filter
    // comes off here because hotKeys is destroyed before events, and a late event must not reach a
    // service that is gone.
    center.unregisterAll();
    QCoreApplication::instance()->removeNativeEventFilter(&events);
    // The destructor also runs when SetUp() failed for want of a display, so the pointer may be
    // null.
    if (display_) XCloseDisplay(display_);
  }
  // A fatal assertion returns from its function, which a constructor cannot do, so the check waits
  // until here; failing it skips the test body.
  void SetUp() override { ASSERT_NE(display_, nullptr) << "needs a display"; }

  // Takes root window pixels. Callers pass Qt's global coordinates, which agree with them at a
  // scale factor of 1. Xlib buffers requests, so without the flush the click could stay in this
  // process.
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
    // A modifier left down would stay down on the server and change the meaning of later clicks
    // and keys.
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *m), False, 0);
    XFlush(display_);
  }
  // Whether another client could take the combination now.
  static bool canGrab(KeySym key, unsigned modifiers) {
    // A connection of its own makes this a different client: the server refuses a key grab with
    // BadAccess when another client already holds the same combination.
    Display* other = XOpenDisplay(nullptr);
    // Static because Xlib takes a plain function pointer, so the lambda below cannot capture a
    // local. It keeps its value between calls, hence the reset.
    static bool refused;
    refused = false;
    // Xlib's default handler would end the process on the expected error.
    auto previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
      if (error->error_code == BadAccess) refused = true;
      return 0;
    });
    XGrabKey(other, XKeysymToKeycode(other, key), modifiers, DefaultRootWindow(other), True,
             GrabModeAsync, GrabModeAsync);
    // Errors arrive asynchronously. The round trip brings in the answer to the grab before the
    // previous handler is put back.
    XSync(other, False);
    XSetErrorHandler(previous);
    // The server drops a client's grabs with its connection, so a successful probe leaves the
    // combination free.
    XCloseDisplay(other);
    return !refused;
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
    // Window 0 stands for the whole screen, so the tray host and open menus are in the picture
    // too. The folder has to exist, as save() does not create it.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString("%1/%2.png").arg(folder, name));
  }

  // Has to stay the first member: members are initialised in the order of declaration, and hotKeys
  // already needs the connection of a running QApplication.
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
  // This and the members below are built from those above, so they have to stay after them; in
  // return they are destroyed before the services they use.
  HotKeyCenter center{hotKeys, mainQueue, log};
  int toggles = 0;
  ShortcutSetting setting{defaults, center, [this] { ++toggles; }};
  LaunchAtLogin launchAtLogin{loginItems, localization};
  Updater updater{updates, mainQueue};
  // The test's own connection, apart from Qt's: input faked on it reaches the application through
  // the server, as a user's would.
  Display* display_;
};

TEST_F(QtShellX11Test, TrayMenuOnAnXEmbedHostThatStartsLater) {
  // No tray host runs yet, so making the icon writes the notice once, with a line end. The same
  // icon has to dock later without being made again.
  MenuContent content({setting, updater, permissions, session, application, workspace});
  std::ostringstream notice;
  QtStatusIcon icon(content, {}, notice);
  EXPECT_EQ(notice.str(), std::string(QtStatusIcon::kNoStatusAreaNotice) + "\n");

  QProcess trayer;
  trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                          "120", "--height", "32", "--transparent", "false", "--tint", "0xdddddd"});
  ASSERT_TRUE(trayer.waitForStarted());
  // The host's row is 32 pixels high at the top edge, so a y below 40 with a real width means the
  // icon sits in it. An available tray alone would say just that a host is running.
  ASSERT_TRUE(processEventsUntil([&] {
    QRect at = icon.trayIcon()->geometry();
    return QSystemTrayIcon::isSystemTrayAvailable() && at.width() > 0 && at.y() < 40;
  })) << "docked into the tray";

  screenshot("tray");
  // Clickable once the host has mapped the icon's embedded window.
  ASSERT_TRUE(processEventsUntil([&] {
    // QSystemTrayIconSys is Qt's private widget for an embedded icon, so it can be found by class
    // name only. Its window handle is null until the native window is made.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->inherits("QSystemTrayIconSys") && widget->windowHandle() &&
          widget->windowHandle()->isExposed())
        return true;
    return false;
  }));
  // The host may still move the icon after mapping it (trayer lays out its row once more) and
  // says nothing when it is done: a click that found no icon is made again where it is now.
  bool shown = false;
  // The geometry is read anew for every attempt, and the loop ends once the menu is visible, so an
  // open menu is not clicked again.
  for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
    click(icon.trayIcon()->geometry().center());
    QDeadlineTimer wait(1000);
    // Visibility is read before the deadline is tested, so a menu that appears in the last slice
    // still counts.
    while (!(shown = icon.menu()->isVisible()) && !wait.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  ASSERT_TRUE(shown);
  std::vector<std::string> titles;
  for (QAction* action : icon.menu()->actions())
    titles.push_back(action->isSeparator() ? "---" : action->text().toStdString());
  const std::vector<std::string> expected = {
      "Ekranda ara  ⌃⌥F", "---", "İzinler eksik — Kurulum…", "---", "Ayarlar…", "Çıkış"};
  EXPECT_EQ(titles, expected);
  screenshot("tray-menu");

  // Separators count as actions: search 0, separator 1, setup 2, separator 3, settings 4. The
  // comparison above does not stop the test, so a changed menu would get its click on another
  // entry.
  QAction* settings = icon.menu()->actions()[4];
  click(icon.menu()->mapToGlobal(icon.menu()->actionGeometry(settings).center()));
  ASSERT_TRUE(processEventsUntil([&] { return !application.log.empty(); }));
  // Just the first entry is compared, as more may follow: the status notifier test sees "activate"
  // after it.
  EXPECT_EQ(application.log.front(), "open settings");
  // When an assertion returns earlier, the destructor of QProcess kills the host instead.
  trayer.terminate();
  trayer.waitForFinished();
}

TEST_F(QtShellX11Test, ShortcutRecordedInTheWindowIsStoredAndWorks) {
  QtSettingsWindow window({setting, launchAtLogin, updater, keyMonitors, sound, localization,
                           permissions, false, std::nullopt});
  window.show();
  // XTest keys go to whichever window has the focus, so none may be sent before this one is
  // active.
  ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
  QtShortcutRecorderButton* button = window.recorderButton();
  click(button->mapToGlobal(button->rect().center()));
  // The click travels through the server and back. Keys pressed before recording has begun would
  // miss the recorder.
  ASSERT_TRUE(processEventsUntil([&] { return button->recorder().isRecording(); }));
  screenshot("settings-recording");

  press({XK_Control_L, XK_Alt_L}, XK_k);
  ASSERT_TRUE(processEventsUntil([&] { return !button->recorder().isRecording(); }));
  // K is stored as 40, the number the offscreen tests use as well, whatever keycode the X server
  // gives the key.
  EXPECT_EQ(setting.hotKey(), (HotKey{40, 0xC0000, "⌃⌥K"}));
  EXPECT_EQ(button->text(), QString::fromUtf8("⌃⌥K"));
  EXPECT_TRUE(defaults.object("searchHotKey").has_value());
  screenshot("settings");

  // The new combination works from anywhere; the old one is free again.
  press({XK_Control_L, XK_Alt_L}, XK_k);
  ASSERT_TRUE(processEventsUntil([&] { return toggles == 1; }));
  // Asking as another client shows what the server holds, not what the application believes: F
  // must be free and K taken.
  EXPECT_TRUE(canGrab(XK_f, ControlMask | Mod1Mask)) << "Control-Alt-F is released";
  EXPECT_FALSE(canGrab(XK_k, ControlMask | Mod1Mask));
}

TEST_F(QtShellX11Test, RefusedShortcutIsShownAndTheOldOneKeepsWorking) {
  // Another client holds Control-Alt-J with NumLock on: the press without it still reaches us, the
  // registration of every lock variant fails.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  // Mod2 is NumLock on the usual keyboard mapping. The server matches the modifiers of a grab
  // exactly, so this one does not cover plain Control-Alt-J.
  XGrabKey(other, XKeysymToKeycode(other, XK_j), ControlMask | Mod1Mask | Mod2Mask,
           DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
  // Makes sure the server has the grab before the window tries to register the same key.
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
  // Ends the other client's grab along with its connection.
  XCloseDisplay(other);
}

TEST_F(QtShellX11Test, FirstRunWindowForAReachableAndAnUnreachableAccessibilityBus) {
  // A real runtime with Qt's main queue, because the window's polling timer has to run by itself
  // while the test processes events.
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
    // The reachable case ends with accessibility switched on, so each round sets it back to off
    // first.
    setSessionAccessibility(false);
    std::optional<ScopedVariable> noBus;
    // Set before the permissions object is built and kept for the whole round. Nothing listens at
    // that path, so connecting to the session bus fails.
    if (!c.reachable) noBus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    linux_backend::LinuxPermissions linux(true, {});
    Onboarding onboarding(defaults, linux, workspace, application);
    // Declared after the permissions and the onboarding it was given, so it is destroyed before
    // them at the end of the round.
    auto window = makeWindow(linux, onboarding);
    QtPermissionRow* row = window->accessibilityRow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); })) << c.name;
    EXPECT_FALSE(row->isGranted()) << c.name;
    EXPECT_EQ(row->problemLabel()->text(), QString::fromUtf8(c.problem)) << c.name;
    EXPECT_TRUE(window->screenRecordingRow()->isGranted()) << "an X11 display is captured";
    screenshot(c.reachable ? "first-run-reachable" : "first-run-unreachable");

    // Each poll assigns its three flags: the click's own poll and one of the timer's.
    int notifications = 0;
    // Observing starts before the click so that the click's own poll is counted: two polls of
    // three flags make the 6 awaited below.
    auto counting = window->permissionState().observe([&] { ++notifications; });
    clickOn(row->grantButton());
    // Switched on at once where the bus answers; after a poll of the timer the row is as the bus
    // has it.
    ASSERT_TRUE(processEventsUntil([&] { return row->isGranted() || notifications >= 6; }))
        << c.name;
    // Goes on waiting even when the row is granted already: the timer's poll has to confirm that
    // state, not take it back. In the unreachable case the count has been reached by now and this
    // returns at once.
    processEventsUntil([&] { return notifications >= 6; });
    bool granted = row->isGranted();
    EXPECT_EQ(granted, c.reachable) << c.name;
    if (granted) screenshot("first-run-granted");
    EXPECT_EQ(row->problemLabel()->isHidden(), c.reachable) << c.name;
  }
  setSessionAccessibility(true);
}

TEST_F(QtShellX11Test, LoginSwitchCreatesAndRemovesTheAutostartFile) {
  std::filesystem::path entry = linux_backend::XdgLoginItems::defaultEntry();
  // The path is the default one, so an entry already there is deleted and the switch starts
  // unchecked. remove() merely returns false when there is none.
  std::filesystem::remove(entry);
  linux_backend::XdgLoginItems xdg(entry, "/usr/bin/tarvolen", [](const auto&) {});
  // Wraps the login items that write a real file, in place of the fixture's member on the fake.
  LaunchAtLogin login(xdg, localization);
  QtSettingsWindow window({setting, login, updater, keyMonitors, sound, localization, permissions,
                           false, std::nullopt});
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
  QCheckBox* box = window.launchAtLoginSwitch();
  // The switch's row can be wider than its box and text, so its centre might miss; 8 pixels from
  // the left lies on the box.
  QPoint onTheBox(8, box->height() / 2);

  clickOn(box, onTheBox);
  ASSERT_TRUE(processEventsUntil([&] { return box->isChecked(); }));
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::ifstream file(entry);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Exec=/usr/bin/tarvolen"), std::string::npos) << text;

  clickOn(box, onTheBox);
  ASSERT_TRUE(processEventsUntil([&] { return !box->isChecked(); }));
  // Switching off removes the file itself; it is not kept with a disabling key inside.
  EXPECT_FALSE(std::filesystem::exists(entry));
}

// Qt picks StatusNotifierItem once per process, when it makes the first tray icon and a watcher
// runs: this suite runs in a process of its own (see CMakeLists.txt).
using QtShellSniX11Test = QtShellX11Test;

TEST_F(QtShellSniX11Test, TrayMenuOnAStatusNotifierHost) {
  // The process id keeps runs at the same time from reading each other's record.
  QString record = QString::fromStdString(std::filesystem::temp_directory_path() /
                                          ("sni-items-" + std::to_string(::getpid())));
  QProcess watcher;
  watcher.start("/usr/bin/python3", {TARVOLEN_SNI_WATCHER, record});
  // The watcher has to be up before the icon is made, as Qt makes its choice then. Its first
  // output is taken as the sign.
  ASSERT_TRUE(watcher.waitForReadyRead(10000)) << "the watcher owns its name";

  MenuContent content({setting, updater, permissions, session, application, workspace});
  std::ostringstream notice;
  QtStatusIcon icon(content, {}, notice);
  EXPECT_EQ(notice.str(), "") << "a status area is there";
  std::string service;
  // The file may not exist yet or may still be empty, so it is opened anew on every turn until its
  // first line names the service.
  ASSERT_TRUE(processEventsUntil([&] {
    std::ifstream in(record.toStdString());
    return static_cast<bool>(std::getline(in, service)) && !service.empty();
  })) << "the icon registers with the watcher";

  // Asked from another process, as the panel asks; our event loop serves the answers meanwhile.
  std::string lastError;
  // Returns what gdbus printed, or nothing after a non-zero exit, with the error text left in
  // lastError. The arguments pass through a shell, so a value with spaces needs its own quotes, as
  // in 'int32 -1'.
  auto ask = [&](const std::string& arguments) {
    std::optional<std::string> answer;
    QProcess gdbus;
    gdbus.start("sh", {"-c", QString::fromStdString("gdbus call --session --dest " + service + " " +
                                                    arguments)});
    // waitForFinished() would block the event loop that has to answer the call, and gdbus would
    // wait in vain.
    processEventsUntil([&] { return gdbus.state() == QProcess::NotRunning; });
    if (gdbus.exitCode() == 0)
      answer = gdbus.readAllStandardOutput().toStdString();
    else
      lastError = gdbus.readAllStandardError().toStdString();
    return answer;
  };
  auto menuPath =
      ask("--object-path /StatusNotifierItem --method org.freedesktop.DBus.Properties.Get "
          "org.kde.StatusNotifierItem Menu");
  ASSERT_TRUE(menuPath.has_value()) << lastError;
  std::smatch path;
  // Output such as (<objectpath '/some/path'>,) yields /some/path. The match points into
  // *menuPath, which must stay unchanged as long as path is used.
  ASSERT_TRUE(std::regex_search(*menuPath, path, std::regex("objectpath '([^']+)'"))) << *menuPath;
  // Parent 0 is the root of the menu, depth -1 asks for all levels, and the empty list of names
  // asks for all properties.
  auto layout = ask("--object-path " + path[1].str() +
                    " --method com.canonical.dbusmenu.GetLayout 0 'int32 -1' '@as []'");
  ASSERT_TRUE(layout.has_value()) << lastError << " at " << path[1].str();
  for (const char* title : {"Ekranda ara  ⌃⌥F", "İzinler eksik — Kurulum…", "Ayarlar…", "Çıkış"})
    EXPECT_NE(layout->find(std::string("'label': <'") + title + "'>"), std::string::npos)
        << title << " in " << *layout;
  EXPECT_EQ(layout->find("Güncellemeleri"), std::string::npos);

  std::smatch settings;
  // Captures the id of the settings entry: (5, {'label': <'Ayarlar…'> gives 5. Excluding } keeps
  // the match inside one entry's properties, so the id and the label belong together.
  ASSERT_TRUE(
      std::regex_search(*layout, settings, std::regex("\\((\\d+), \\{[^}]*'label': <'Ayarlar…'>")));
  ASSERT_TRUE(ask("--object-path " + path[1].str() + " --method com.canonical.dbusmenu.Event " +
                  settings[1].str() + " clicked '<0>' 0"));
  EXPECT_TRUE(processEventsUntil([&] { return !application.log.empty(); }));
  // The wait above ends with the first entry, yet two are compared, so this rests on both being
  // logged in the same turn of the event loop.
  EXPECT_EQ(application.log, (std::vector<std::string>{"open settings", "activate"}));
  watcher.terminate();
  watcher.waitForFinished();
  std::filesystem::remove(record.toStdString());
}

}  // namespace
}  // namespace tarvolen::testing
