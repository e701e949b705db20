#pragma once

#include <functional>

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
  // Starts a fresh instance, then quits this one.
  void relaunch();

 private:
  Dependencies deps_;
};

}  // namespace tarvolen
