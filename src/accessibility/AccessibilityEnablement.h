#pragma once

#include <map>
#include <mutex>
#include <set>

#include "platform/Accessibility.h"
#include "platform/ProcessID.h"
#include "platform/Workspace.h"

namespace tarvolen {

// Switches on the accessibility modes that some applications only expose on request, once per
// process, and switches the Chromium one off again when a session ends. One per program: the
// bookkeeping is process-wide, shared by walks running in parallel.
class AccessibilityEnablement {
 public:
  AccessibilityEnablement(Accessibility& ax, Workspace& workspace)
      : ax_(ax), workspace_(workspace) {}

  // "AXManualAccessibility" true, the first time this process is met.
  void enableManualAccessibility(const AXElement& application, ProcessID pid);
  // "AXEnhancedUserInterface" true for a Chromium-based process, once until the next reset.
  void enableEnhancedInterfaceIfChromium(const AXElement& application, ProcessID pid);
  // "AXEnhancedUserInterface" false on every process it was switched on for.
  void resetEnhancedInterfaces();

  // By bundle identifier, or by the embedded Chromium framework inside the bundle.
  static bool isChromiumBased(Workspace& workspace, ProcessID pid);

 private:
  Accessibility& ax_;
  Workspace& workspace_;
  // Held only to read or store the sets, never across a request to another process.
  std::mutex accessibilityLock;
  std::set<ProcessID> manualAccessibilityPids;
  std::map<ProcessID, bool> chromiumByPid;
  std::set<ProcessID> enhancedPids;
};

}  // namespace tarvolen
