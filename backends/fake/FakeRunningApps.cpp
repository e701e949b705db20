/*
 * Answers from the applications and files a test added, logging process id lookups and file
 * queries whether or not they find anything.
 */
#include "backends/fake/FakeRunningApps.h"

namespace tarvolen::fake {

std::optional<RunningApplication> FakeRunningApps::runningApplication(ProcessID pid) {
  ++lookups_;
  auto it = apps_.find(pid);
  if (it == apps_.end()) return std::nullopt;
  return it->second;
}

std::vector<RunningApplication> FakeRunningApps::runningApplications(
    const std::string& bundleIdentifier) {
  std::vector<RunningApplication> out;
  // Results come in process id order, the map's order; this lookup is not counted.
  for (auto& [pid, app] : apps_)
    if (app.bundleIdentifier == bundleIdentifier) out.push_back(app);
  return out;
}

bool FakeRunningApps::fileExists(const std::string& path) {
  fileQueries_.push_back(path);
  return files_.count(path) > 0;
}

}  // namespace tarvolen::fake
