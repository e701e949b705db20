#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Workspace.h"

namespace tarvolen::fake {

// Running applications with a frontmost one; records activations and opened URLs.
class FakeWorkspace final : public Workspace {
 public:
  std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
  ProcessID ownProcessIdentifier() override { return ownPid; }
  bool isActive() override { return active; }
  bool activate(const RunningApplication& app) override;
  void activateIgnoringOtherApps() override;
  std::optional<RunningApplication> runningApplication(ProcessID pid) override;
  std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier) override;
  bool openURL(const std::string& url) override;
  bool spawn(const std::vector<std::string>& arguments) override;
  // System Settings' URL form unless the test gives launches by pane id.
  std::optional<SettingsPaneLaunch> settingsPaneLaunch(const std::string& paneID) override;
  bool fileExists(const std::string& path) override { return files.count(path) > 0; }

  ProcessID ownPid = 1;
  std::optional<RunningApplication> frontmost;
  bool active = false;
  std::vector<RunningApplication> running;
  std::set<std::string> files;
  bool opensURLs = true;
  bool spawns = true;
  std::map<std::string, SettingsPaneLaunch> paneLaunches;

  std::vector<RunningApplication> activations;
  int selfActivations = 0;
  std::vector<std::string> openedURLs;
  std::vector<std::vector<std::string>> spawned;
};

}  // namespace tarvolen::fake
