#include "backends/fake/FakeWorkspace.h"

#include "search/FindController.h"

namespace tarvolen::fake {

bool FakeWorkspace::activate(const RunningApplication& app) {
  activations.push_back(app);
  active = false;
  frontmost = app;
  return true;
}

void FakeWorkspace::activateIgnoringOtherApps() {
  ++selfActivations;
  active = true;
}

std::optional<RunningApplication> FakeWorkspace::runningApplication(ProcessID pid) {
  for (const auto& app : running)
    if (app.pid == pid) return app;
  return std::nullopt;
}

std::vector<RunningApplication> FakeWorkspace::runningApplications(
    const std::string& bundleIdentifier) {
  std::vector<RunningApplication> found;
  for (const auto& app : running)
    if (app.bundleIdentifier == bundleIdentifier) found.push_back(app);
  return found;
}

bool FakeWorkspace::openURL(const std::string& url) {
  openedURLs.push_back(url);
  return opensURLs;
}

bool FakeWorkspace::spawn(const std::vector<std::string>& arguments) {
  spawned.push_back(arguments);
  return spawns;
}

std::optional<SettingsPaneLaunch> FakeWorkspace::settingsPaneLaunch(const std::string& paneID) {
  if (paneLaunches.empty())
    return SettingsPaneLaunch{
        FindController::settingsURLPrefix + paneID, {}, FindController::settingsBundleIdentifier};
  auto found = paneLaunches.find(paneID);
  if (found == paneLaunches.end()) return std::nullopt;
  return found->second;
}

}  // namespace tarvolen::fake
