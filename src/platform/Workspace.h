#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ProcessID.h"

namespace tarvolen {

struct RunningApplication {
  ProcessID pid = 0;
  std::string bundleIdentifier;  // empty when unknown
  std::string bundlePath;        // the application's bundle or install folder; empty when unknown
  std::string executablePath;    // empty when unknown
  std::string localizedName;
  bool operator==(const RunningApplication&) const = default;
};

// How a settings pane is opened and which application then shows it.
struct SettingsPaneLaunch {
  std::string url;                     // opened with openURL when not empty
  std::vector<std::string> arguments;  // otherwise the program and its arguments, for spawn
  std::string bundleIdentifier;        // the application whose window shows the pane
  bool operator==(const SettingsPaneLaunch&) const = default;
};

// The running applications and this one's place among them.
class Workspace {
 public:
  virtual ~Workspace() = default;

  virtual std::optional<RunningApplication> frontmostApplication() = 0;
  virtual ProcessID ownProcessIdentifier() = 0;
  // Whether this application is the active one.
  virtual bool isActive() = 0;
  // Activates another application with no options.
  virtual bool activate(const RunningApplication& app) = 0;
  // Activates this application, ignoring other applications.
  virtual void activateIgnoringOtherApps() = 0;
  virtual std::optional<RunningApplication> runningApplication(ProcessID pid) = 0;
  virtual std::vector<RunningApplication> runningApplications(
      const std::string& bundleIdentifier) = 0;
  // Opens a URL with the desktop's handler; false when it cannot be opened.
  virtual bool openURL(const std::string& url) = 0;
  // Starts a program found on the search path with exactly these arguments, no shell between;
  // false when it cannot be started.
  virtual bool spawn(const std::vector<std::string>& arguments) = 0;
  // How the desktop's settings application opens a pane; none when the id names no pane it knows.
  virtual std::optional<SettingsPaneLaunch> settingsPaneLaunch(const std::string& paneID) = 0;
  virtual bool fileExists(const std::string& path) = 0;
};

}  // namespace tarvolen
