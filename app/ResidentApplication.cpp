#include "app/ResidentApplication.h"

#include <QGuiApplication>
#include <iostream>

#include "app/HeadlessServices.h"
#include "backends/linux/X11HotKeyService.h"
#include "backends/linux/X11KeyCatcher.h"
#include "backends/linux/X11KeyboardWatchdog.h"
#include "shell/SearchSession.h"
#include "shortcuts/HotKeyCenter.h"
#include "shortcuts/ShortcutSetting.h"
#include "ui/qt/QtFindPanel.h"
#include "ui/qt/QtMainQueue.h"
#include "ui/qt/QtOverlayWindows.h"
#include "ui/qt/X11NativeEventFilter.h"

namespace tarvolen::app {

namespace {

class StderrLog final : public SystemLog {
 public:
  void write(const std::string& line) override { std::cerr << line << '\n'; }
};

// The stored settings file comes with the settings window; until then the shortcut is the default.
class MemoryDefaults final : public Defaults {
 public:
  std::optional<DefaultsValue> object(const std::string& key) override {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void set(const std::string& key, DefaultsValue value) override {
    values_[key] = std::move(value);
  }
  void remove(const std::string& key) override { values_.erase(key); }

 private:
  std::map<std::string, DefaultsValue> values_;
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
  MemoryDefaults defaults;
  // Keys come through Qt's own connection: grabs and Qt's focus and windows share one stream.
  linux_backend::X11HotKeyService hotKeys;
  X11NativeEventFilter events;
  QtFindPanel* panel = nullptr;
  std::unique_ptr<linux_backend::X11KeyboardWatchdog> watchdog;
};

ResidentApplication::ResidentApplication(std::shared_ptr<linux_backend::X11Connection> x)
    : platform_(std::make_unique<Platform>(qtConnection())),
      runtime_(std::make_shared<QtMainQueue>()) {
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
  HotKeyCenter::configureShared(platform.hotKeys, main, platform.log);
  ShortcutSetting::configureShared(platform.defaults, HotKeyCenter::shared(), [] {
    ControllerSearchSession<FindController> session(
        []() -> FindController& { return FindController::shared(); });
    toggleSearch(session);
  });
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
  ShortcutSetting::shared().registerCurrent();
  return HotKeyCenter::shared().registrationCount() > 0;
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
