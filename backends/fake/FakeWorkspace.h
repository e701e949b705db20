#pragma once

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
  bool fileExists(const std::string& path) override { return files.count(path) > 0; }

  ProcessID ownPid = 1;
  std::optional<RunningApplication> frontmost;
  bool active = false;
  std::vector<RunningApplication> running;
  std::set<std::string> files;
  bool opensURLs = true;

  std::vector<RunningApplication> activations;
  int selfActivations = 0;
  std::vector<std::string> openedURLs;
};

}  // namespace tarvolen::fake
