#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/DesktopServices.h"
#include "app/QtApplicationControl.h"
#include "platform/Defaults.h"
#include "platform/LocalKeyMonitors.h"
#include "platform/Localization.h"
#include "platform/Permissions.h"
#include "platform/Sound.h"
#include "platform/SystemLog.h"
#include "runtime/ThreadRuntime.h"
#include "shell/AppDelegate.h"
#include "shell/SearchSession.h"

namespace tarvolen::app {

// The application that stays on the display: the search session with its find bar, overlay and
// keys, behind the global shortcut, and the shell around it (stored settings, login item,
// permissions, the status-area menu and the settings and first-run windows). Made on the main
// thread after the Qt application.
class ResidentApplication {
 public:
  // What the status-area menu and the windows are built from; the process-wide services
  // (ShortcutSetting, HotKeyCenter, LaunchAtLogin, Updater, Onboarding, FindController) are
  // configured before the windows are made.
  struct Shell {
    Runtime& runtime;
    Defaults& defaults;
    Permissions& permissions;
    Workspace& workspace;
    QtApplicationControl& application;
    AppDelegate& delegate;
    SearchSession& search;
    Localization& localization;
    LocalKeyMonitors& localKeyMonitors;
    Sound& sound;
    // Installed by the package manager: no update mechanism, so the update entries stay hidden.
    bool hasUpdates = false;
  };

  explicit ResidentApplication(std::shared_ptr<linux_backend::X11Connection> x);
  ~ResidentApplication();
  ResidentApplication(const ResidentApplication&) = delete;
  ResidentApplication& operator=(const ResidentApplication&) = delete;

  // Runs the launch (the search shortcut registered, the first-run window shown when it is due);
  // false (after the registry's log line) when the shortcut is refused.
  bool start();
  // Closes an open session and releases the shortcut. The process ends right after: the controller
  // and the queues it feeds live as long as the process.
  void shutdown();
  // `tarvolen open`: opens the find bar, or brings it forward, with the query typed in.
  void openFromCommand(const std::optional<std::string>& query);
  // `tarvolen settings`: shows the settings window.
  void showSettings();

  Shell shell();
  QtApplicationControl& application() { return application_; }

  const std::string& accessibilityProblem() const { return desktop_->accessibilityProblem(); }
  const std::string& recognitionProblem() const { return desktop_->recognitionProblem(); }

 private:
  void createWindows();

  struct Platform;
  std::unique_ptr<Platform> platform_;
  // Its main queue is the Qt event loop's.
  ThreadRuntime runtime_;
  std::unique_ptr<DesktopServices> desktop_;
  QtApplicationControl application_;
  std::unique_ptr<AppDelegate> delegate_;
};

}  // namespace tarvolen::app
