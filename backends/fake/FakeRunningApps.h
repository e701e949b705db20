#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Workspace.h"

namespace tarvolen::fake {

// The running-application lookup and file-existence test of a workspace, for the accessibility
// reader's tests; everything else answers as an empty desktop would.
class FakeRunningApps final : public Workspace {
 public:
  void add(RunningApplication app) { apps_[app.pid] = std::move(app); }
  void addFile(std::string path) { files_.insert(std::move(path)); }

  // How often each lookup was made.
  int runningApplicationLookups() const { return lookups_; }
  const std::vector<std::string>& fileQueries() const { return fileQueries_; }

  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
  ProcessID ownProcessIdentifier() override { return 1; }
  bool isActive() override { return false; }
  bool activate(const RunningApplication&) override { return false; }
  void activateIgnoringOtherApps() override {}
  std::optional<RunningApplication> runningApplication(ProcessID pid) override;
  std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier) override;
  bool openURL(const std::string&) override { return false; }
  bool fileExists(const std::string& path) override;

 private:
  std::map<ProcessID, RunningApplication> apps_;
  std::set<std::string> files_;
  int lookups_ = 0;
  std::vector<std::string> fileQueries_;
};

}  // namespace tarvolen::fake
