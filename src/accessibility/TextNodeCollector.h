#pragma once

#include <optional>
#include <string>
#include <vector>

#include "accessibility/AXNode.h"
#include "accessibility/AccessibilityEnablement.h"
#include "platform/Accessibility.h"
#include "platform/Screens.h"
#include "runtime/Clock.h"

namespace tarvolen {

// Walks one application's windows into text nodes: web page content first, toolbars and menu bars
// last, each of the three breadth first. Reentrant: walks of different processes may run at the
// same time; the enablement bookkeeping is the only shared state.
class TextNodeCollector {
 public:
  // Bounds every request of a walk, so that one hung application cannot stall a scan.
  static constexpr double kMessagingTimeout = 0.3;

  // With `screens`, a window's visible part ends at the displays' edges, so text of a window
  // pushed past an edge is off screen.
  TextNodeCollector(Accessibility& ax, Clock& clock, AccessibilityEnablement& enablement,
                    Screens* screens = nullptr)
      : ax_(ax), clock_(clock), enablement_(enablement), screens_(screens) {}

  // At most `maxNodes` queue entries are processed, and none once `timeBudget` seconds have passed
  // since the windows were read. Empty when the application cannot be read.
  std::vector<AXNode> collectTextNodes(ProcessID pid, int maxNodes, double timeBudget);

  // What one request per element asks for, in slot order.
  static const std::vector<std::string>& nodeAttributes();

 private:
  Accessibility& ax_;
  Clock& clock_;
  AccessibilityEnablement& enablement_;
  Screens* screens_;
};

// The smallest rectangle around every display, in the global top-left space; nothing without
// displays.
std::optional<Rect> displayBounds(const std::vector<ScreenDescription>& screens);

}  // namespace tarvolen
