/*
 * Sends each process its mode-switching requests once, keeping track by process ID. The Chromium
 * path first settles whether the process qualifies, remembers the answer, then claims the process
 * in a set that a reset empties. Requests and lookups run with the lock released, so parallel
 * walks don't wait on one another's.
 */
#include "accessibility/AccessibilityEnablement.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarvolen {
namespace {

constexpr std::array<std::string_view, 9> chromiumBundleIdentifiers = {
    "com.google.Chrome",     "com.google.Chrome.beta",     "com.google.Chrome.canary",
    "org.chromium.Chromium", "company.thebrowser.Browser", "com.brave.Browser",
    "com.microsoft.edgemac", "com.vivaldi.Vivaldi",        "com.operasoftware.Opera",
};

}  // namespace

void AccessibilityEnablement::enableManualAccessibility(const AXElement& application,
                                                        ProcessID pid) {
  bool isNew;
  {
    std::lock_guard lock(accessibilityLock);
    // Claiming and testing in one insert lets just one of two parallel walks send the request. The
    // claim stands even if the request fails.
    isNew = manualAccessibilityPids.insert(pid).second;
  }
  if (isNew) ax_.setAttribute(application, kAXManualAccessibilityAttribute, true);
}

void AccessibilityEnablement::enableEnhancedInterfaceIfChromium(const AXElement& application,
                                                                ProcessID pid) {
  std::optional<bool> known;
  {
    std::lock_guard lock(accessibilityLock);
    if (auto it = chromiumByPid.find(pid); it != chromiumByPid.end()) known = it->second;
  }
  if (!known) {
    // Outside the lock: the lookup may touch the file system.
    bool chromium = isChromiumBased(workspace_, pid);
    std::lock_guard lock(accessibilityLock);
    // Two walks may both have done the lookup; emplace keeps the first answer.
    chromiumByPid.emplace(pid, chromium);
    known = chromium;
  }
  if (!*known) return;
  bool isNew;
  {
    std::lock_guard lock(accessibilityLock);
    isNew = enhancedPids.insert(pid).second;
  }
  if (isNew) ax_.setAttribute(application, kAXEnhancedUserInterfaceAttribute, true);
}

void AccessibilityEnablement::resetEnhancedInterfaces() {
  std::set<ProcessID> taken;
  {
    std::lock_guard lock(accessibilityLock);
    // Emptying the set before the requests lets a later walk claim the same process again. The
    // Chromium answers stay cached.
    taken.swap(enhancedPids);
  }
  for (auto pid : taken)
    ax_.setAttribute(ax_.applicationElement(pid), kAXEnhancedUserInterfaceAttribute, false);
}

bool AccessibilityEnablement::isChromiumBased(Workspace& workspace, ProcessID pid) {
  auto app = workspace.runningApplication(pid);
  if (!app) return false;
  for (auto id : chromiumBundleIdentifiers)
    if (app->bundleIdentifier == id) return true;
  // An empty path would make the framework path relative, testing the working directory instead.
  if (app->bundlePath.empty()) return false;
  auto framework = std::filesystem::path(app->bundlePath) / "Contents" / "Frameworks" /
                   "Chromium Embedded Framework.framework";
  return workspace.fileExists(framework.string());
}

}  // namespace tarvolen
