#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Defaults.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"
#include "runtime/DispatchQueue.h"
#include "settingsindex/SettingsSearch.h"
#include "shell/ApplicationControl.h"
#include "shell/SearchSession.h"
#include "shell/Updater.h"
#include "shortcuts/ShortcutSetting.h"

namespace tarvolen {

// The application's start, and the two shell services of the first-run setup.
//
// Before the launch the application configures the process-wide services, in this order:
// HotKeyCenter, ShortcutSetting (with `toggleSearch` over a ControllerSearchSession of
// FindController::shared as its action), LaunchAtLogin, Updater and Onboarding; FindController
// itself is made on the first shortcut press or menu choice.
class AppDelegate {
 public:
  struct Dependencies {
    DispatchQueue& mainQueue;
    Defaults& defaults;
    Permissions& permissions;
    Workspace& workspace;
    ApplicationControl& application;
    // Reached during the launch: the stored shortcut, the update service (made and started on first
    // use) and the settings index.
    std::function<ShortcutSetting&()> shortcutSetting;
    std::function<Updater&()> updater;
    SettingsSearch& settingsSearch;
  };

  explicit AppDelegate(Dependencies deps);

  // Activates the application when the first-run window is due, registers the search shortcut,
  // starts the update service and the settings index build.
  void applicationDidFinishLaunching();
  // Prompts for Accessibility trust; opens the privacy pane when still untrusted.
  void requestAccessibilityPermission();
  // Starts a fresh instance, then quits this one; when it does not start, this one keeps running
  // and `relaunchError` says why.
  void relaunch();
  // The reason the last relaunch failed (main thread; the first-run window reads it as it polls).
  std::optional<std::string> relaunchError() const { return *relaunchError_; }

 private:
  Dependencies deps_;
  // Shared with a pending relaunch's completion.
  std::shared_ptr<std::optional<std::string>> relaunchError_ =
      std::make_shared<std::optional<std::string>>();
};

}  // namespace tarvolen
