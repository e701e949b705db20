#include "app/ResidentApplication.h"

#include <QGuiApplication>
#include <iostream>

#include "app/HeadlessServices.h"
#include "backends/linux/JsonDefaults.h"
#include "backends/linux/LinuxPermissions.h"
#include "backends/linux/X11HotKeyService.h"
#include "backends/linux/X11KeyCatcher.h"
#include "backends/linux/X11KeyboardWatchdog.h"
#include "backends/linux/XdgLoginItems.h"
#include "platform/Updates.h"
#include "search/ClosedApplications.h"
#include "shell/LaunchAtLogin.h"
#include "shell/MenuContent.h"
#include "shell/Onboarding.h"
#include "shell/SearchSession.h"
#include "shell/Updater.h"
#include "shortcuts/HotKeyCenter.h"
#include "shortcuts/ShortcutSetting.h"
#include "ui/qt/QtFindPanel.h"
#include "ui/qt/QtLocalKeyMonitors.h"
#include "ui/qt/QtMainQueue.h"
#include "ui/qt/QtOnboardingWindow.h"
#include "ui/qt/QtOverlayWindows.h"
#include "ui/qt/QtSettingsWindow.h"
#include "ui/qt/QtShellWindows.h"
#include "ui/qt/QtStatusIcon.h"
#include "ui/qt/X11NativeEventFilter.h"

namespace tarvolen::app {

namespace {

class StderrLog final : public SystemLog {
 public:
  void write(const std::string& line) override { std::cerr << line << '\n'; }
};

// The overlay's windows come up above everything; the find bar goes back on top of them.
class OverlayBelowPanel final : public HighlightDisplay {
 public:
  OverlayBelowPanel(std::unique_ptr<HighlightDisplay> overlay, std::function<void()> raisePanel)
      : overlay_(std::move(overlay)), raisePanel_(std::move(raisePanel)) {}
  void update(const std::vector<Match>& matches, std::optional<std::size_t> currentIndex) override {
    overlay_->update(matches, currentIndex);
    raisePanel_();
  }
  void hide() override { overlay_->hide(); }

 private:
  std::unique_ptr<HighlightDisplay> overlay_;
  std::function<void()> raisePanel_;
};

xcb_connection_t* qtConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

struct ResidentApplication::Platform {
  explicit Platform(xcb_connection_t* connection) : hotKeys(connection) {
    events.add([this](const xcb_generic_event_t* event) { return hotKeys.handleEvent(event); });
    QCoreApplication::instance()->installNativeEventFilter(&events);
  }
  ~Platform() { QCoreApplication::instance()->removeNativeEventFilter(&events); }

  StderrLog log;
  linux_backend::JsonDefaults defaults{linux_backend::JsonDefaults::defaultFile(), std::cerr};
  // Installed by the system's package manager: nothing to update from here.
  NoUpdates updates;
  Untranslated localization;
  QtLocalKeyMonitors localKeyMonitors;
  std::unique_ptr<linux_backend::XdgLoginItems> loginItems;
  std::unique_ptr<linux_backend::LinuxPermissions> permissions;
  ControllerSearchSession<FindController> search{
      []() -> FindController& { return FindController::shared(); }};
  // Keys come through Qt's own connection: grabs and Qt's focus and windows share one stream.
  linux_backend::X11HotKeyService hotKeys;
  X11NativeEventFilter events;
  QtFindPanel* panel = nullptr;
  std::unique_ptr<linux_backend::X11KeyboardWatchdog> watchdog;
  QtShellWindows windows;
  std::unique_ptr<MenuContent> menu;
  std::unique_ptr<QtStatusIcon> statusIcon;
};

ResidentApplication::ResidentApplication(std::shared_ptr<linux_backend::X11Connection> x)
    : platform_(std::make_unique<Platform>(qtConnection())),
      runtime_(std::make_shared<QtMainQueue>()),
      application_(std::cerr) {
  desktop_ = std::make_unique<DesktopServices>(std::move(x), runtime_, DesktopServices::Options{});
  Platform& platform = *platform_;
  Screens& screens = desktop_->screens();
  DispatchQueue& main = runtime_.mainQueue();
  auto overlay =
      std::make_unique<OverlayBelowPanel>(qt::makeQtHighlightOverlay(screens), [&platform] {
        if (platform.panel) platform.panel->raise();
      });
  FindController::configureShared(desktop_->dependencies(
      desktop_->settingsIndex(),
      [&platform, &screens,
       &main](FindController& controller) -> std::unique_ptr<FindPanelControl> {
        auto panel = makeQtFindPanel(controller, screens, main);
        platform.panel = panel.get();
        return panel;
      },
      std::move(overlay),
      linux_backend::X11KeyCatcher::factory(qtConnection(), platform.hotKeys, runtime_)));
  // A stuck main thread must not leave the desktop's keyboard frozen at a shortcut press.
  platform.watchdog =
      std::make_unique<linux_backend::X11KeyboardWatchdog>(qtConnection(), runtime_);

  DesktopServices& desktop = *desktop_;
  platform.loginItems = std::make_unique<linux_backend::XdgLoginItems>(
      linux_backend::XdgLoginItems::defaultEntry(), linux_backend::XdgLoginItems::ownExecutable(),
      [&desktop](const std::filesystem::path& folder) {
        desktop.workspace().openURL("file://" + folder.string());
      });
  platform.permissions = std::make_unique<linux_backend::LinuxPermissions>(
      true, [&desktop]() -> std::vector<ClosedApplication> {
        auto* ax = desktop.atspi();
        if (!ax) return {};
        return findClosedApplications(
            *ax, desktop.workspace(),
            listVisibleWindows(desktop.windowServer(), desktop.workspace().ownProcessIdentifier()));
      });

  HotKeyCenter::configureShared(platform.hotKeys, main, platform.log);
  ShortcutSetting::configureShared(platform.defaults, HotKeyCenter::shared(),
                                   [&platform] { toggleSearch(platform.search); });
  LaunchAtLogin::configureShared(*platform.loginItems, platform.localization);
  Updater::configureShared(platform.updates, main);
  Onboarding::configureShared(platform.defaults, *platform.permissions, desktop.workspace(),
                              application_);
  delegate_ = std::make_unique<AppDelegate>(AppDelegate::Dependencies{
      main, platform.defaults, *platform.permissions, desktop.workspace(), application_,
      []() -> ShortcutSetting& { return ShortcutSetting::shared(); },
      []() -> Updater& { return Updater::shared(); }, desktop.settingsIndex()});
  createWindows();
}

void ResidentApplication::createWindows() {
  Shell s = shell();
  QtShellWindows& windows = platform_->windows;
  windows.add(kSettingsWindowID, [s] {
    return std::make_unique<QtSettingsWindow>(QtSettingsWindow::Dependencies{
        ShortcutSetting::shared(), LaunchAtLogin::shared(), Updater::shared(), s.localKeyMonitors,
        s.sound, s.localization, s.permissions, s.hasUpdates, std::nullopt});
  });
  windows.add(kOnboardingWindowID, [s] {
    AppDelegate* delegate = &s.delegate;
    return std::make_unique<QtOnboardingWindow>(QtOnboardingWindow::Dependencies{
        s.runtime, s.permissions, Onboarding::shared(), ShortcutSetting::shared(),
        LaunchAtLogin::shared(), s.localKeyMonitors, s.sound, s.localization,
        [delegate] { delegate->requestAccessibilityPermission(); },
        [delegate] { delegate->relaunch(); }});
  });
  for (const char* id : {kSettingsWindowID, kOnboardingWindowID})
    application_.addWindow(id, {[&windows, id] { windows.openWindow(id); },
                                [&windows, id] { windows.dismissWindow(id); }});
  platform_->menu = std::make_unique<MenuContent>(
      MenuContent::Dependencies{ShortcutSetting::shared(), Updater::shared(), s.permissions,
                                s.search, s.application, s.workspace});
  platform_->statusIcon = std::make_unique<QtStatusIcon>(
      *platform_->menu, QtStatusIcon::Options{s.hasUpdates}, std::cerr);
}

ResidentApplication::Shell ResidentApplication::shell() {
  Platform& platform = *platform_;
  return Shell{runtime_,
               platform.defaults,
               *platform.permissions,
               desktop_->workspace(),
               application_,
               *delegate_,
               platform.search,
               platform.localization,
               platform.localKeyMonitors,
               desktop_->sound(),
               false};
}

ResidentApplication::~ResidentApplication() = default;

void ResidentApplication::shutdown() {
  // An open session holds the keyboard and covers the screen: give both back.
  if (FindController::shared().isOpen()) FindController::shared().close();
  HotKeyCenter::shared().unregisterAll();
}

bool ResidentApplication::start() {
  // Made before the first press: the catcher must hear of it to take the keys typed right after,
  // and a bar made in advance takes the focus sooner.
  FindController::shared().keyCatcher();
  FindController::shared().panel();
  delegate_->applicationDidFinishLaunching();
  if (needsOnboarding(platform_->defaults, *platform_->permissions))
    application_.openWindow(kOnboardingWindowID);
  return HotKeyCenter::shared().registrationCount() > 0;
}

void ResidentApplication::showSettings() {
  application_.openWindow(kSettingsWindowID);
  application_.activate();
}

void ResidentApplication::openFromCommand(const std::optional<std::string>& query) {
  FindController& controller = FindController::shared();
  if (query) controller.setQuery(*query);
  if (!controller.isOpen())
    controller.open();
  else
    controller.panel().makeKeyAndOrderFront();
}

}  // namespace tarvolen::app
