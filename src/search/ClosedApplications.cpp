/*
 * Reduces a window list to the processes that showsOnlyEmptyWindows reports, testing a process
 * once however many windows it has.
 */
#include "search/ClosedApplications.h"

#include <algorithm>

#include "accessibility/EmptyWindows.h"

namespace tarvolen {

std::vector<ClosedApplication> findClosedApplications(Accessibility& ax, Workspace& workspace,
                                                      const std::vector<VisibleWindow>& windows) {
  std::vector<ProcessID> checked;
  std::vector<ClosedApplication> closed;
  for (const auto& window : windows) {
    if (std::find(checked.begin(), checked.end(), window.pid) != checked.end()) continue;
    // Recorded before the test, so a process that fails it is skipped too.
    checked.push_back(window.pid);
    if (!showsOnlyEmptyWindows(ax, window.pid)) continue;
    auto app = workspace.runningApplication(window.pid);
    // A process without a running application is still listed, nameless.
    closed.push_back({window.pid, app ? app->localizedName : std::string()});
  }
  return closed;
}

}  // namespace tarvolen
