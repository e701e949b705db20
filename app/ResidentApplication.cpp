#include "app/ResidentApplication.h"

#include <iostream>

#include "app/HeadlessServices.h"
#include "shell/SearchSession.h"
#include "shortcuts/HotKeyCenter.h"
#include "shortcuts/ShortcutSetting.h"
#include "ui/qt/QtMainQueue.h"
#include "ui/qt/QtOverlayWindows.h"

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

}  // namespace

struct ResidentApplication::Platform {
  StderrLog log;
  MemoryDefaults defaults;
  NoSettingsSearch settings;
};

ResidentApplication::ResidentApplication(std::shared_ptr<linux_backend::X11Connection> x)
    : platform_(std::make_unique<Platform>()), runtime_(std::make_shared<QtMainQueue>()) {
  desktop_ = std::make_unique<DesktopServices>(std::move(x), runtime_, DesktopServices::Options{});
  FindController::configureShared(desktop_->dependencies(
      platform_->settings, [](FindController&) { return std::make_unique<HeadlessPanel>(); },
      qt::makeQtHighlightOverlay(desktop_->screens()),
      [](KeyCatcherHandlers) { return std::make_unique<HeadlessKeyCatcher>(); }));
}

ResidentApplication::~ResidentApplication() = default;

void ResidentApplication::shutdown() {
  // An open session holds the keyboard and covers the screen: give both back.
  if (FindController::shared().isOpen()) FindController::shared().close();
}

bool ResidentApplication::start() { return true; }

void ResidentApplication::openFromCommand(const std::optional<std::string>& query) {
  FindController& controller = FindController::shared();
  if (query) controller.setQuery(*query);
  if (!controller.isOpen())
    controller.open();
  else
    controller.panel().makeKeyAndOrderFront();
}

}  // namespace tarvolen::app
