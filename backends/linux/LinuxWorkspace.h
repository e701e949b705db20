#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/X11Connection.h"
#include "platform/Workspace.h"

namespace tarvolen::linux_backend {

// Running applications from /proc, the active one from the EWMH window manager.
class LinuxWorkspace final : public Workspace {
 public:
  // Without a connection only the process-table operations work.
  explicit LinuxWorkspace(std::shared_ptr<X11Connection> connection,
                          std::string procRoot = "/proc");

  std::optional<RunningApplication> frontmostApplication() override;
  ProcessID ownProcessIdentifier() override;
  bool isActive() override;
  bool activate(const RunningApplication& app) override;
  void activateIgnoringOtherApps() override;
  std::optional<RunningApplication> runningApplication(ProcessID pid) override;
  std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier) override;
  bool openURL(const std::string& url) override;
  bool spawn(const std::vector<std::string>& arguments) override;
  // A GNOME Settings panel ("display") or the program of an XFCE settings dialog
  // ("xfce4-display-settings", "xfwm4-settings").
  std::optional<SettingsPaneLaunch> settingsPaneLaunch(const std::string& paneID) override;
  bool fileExists(const std::string& path) override;

  static constexpr const char* kGnomeSettingsProgram = "gnome-control-center";
  static constexpr const char* kXfceProgramPrefix = "xf";

  // The identifier of the application an executable belongs to: the platform's identifier for the
  // browsers the logic recognises, otherwise "linux." and the file name.
  static std::string bundleIdentifierForExecutable(const std::string& executablePath);
  // Whether `url` has a scheme and cannot be taken for an option by the opener.
  static bool isOpenableURL(const std::string& url);

 private:
  std::optional<ProcessID> activeWindowPid();
  // The process of the window with the keyboard focus.
  std::optional<ProcessID> focusPid();
  // The process of a window or of its nearest ancestor that names one.
  std::optional<ProcessID> windowPid(xcb_window_t window);
  bool activatePid(ProcessID pid);

  std::shared_ptr<X11Connection> x_;
  std::string procRoot_;
};

}  // namespace tarvolen::linux_backend
