#pragma once

#include <optional>
#include <vector>

#include "accessibility/AXNode.h"
#include "platform/Accessibility.h"
#include "platform/ProcessID.h"
#include "search/Match.h"
#include "text/Folding.h"

namespace tarvolen {

// What the search session needs of the accessibility text reader.
class AccessibilityReader {
 public:
  virtual ~AccessibilityReader() = default;

  // The text nodes of one process's windows. Blocks for up to about the time budget plus one
  // messaging time-out; safe for several processes at once (runs on "Tarvolen.ax").
  virtual std::vector<AXNode> collectTextNodes(ProcessID pid, int maxNodes, double timeBudget) = 0;
  // Occurrences of the query in the nodes as hits (runs on "Tarvolen.search").
  virtual std::vector<Match> matchTextNodes(const FoldedQuery& query,
                                            const std::vector<AXNode>& nodes) = 0;
  // Scrolls the element's scroll area until the element is visible; blocking (on
  // "Tarvolen.search").
  virtual void scrollIntoView(const AXElement& element) = 0;
  // Switches off the accessibility modes switched on in other applications (on "Tarvolen.search").
  virtual void resetEnhancedInterfaces() = 0;
  // Locates the text inside an open settings sheet of that process; blocking (on
  // "Tarvolen.search").
  virtual void revealInSettingsSheet(ProcessID pid, const FoldedQuery& query) = 0;
  // The node of the first control of that settings process whose text holds the query, looked
  // for without the walk's budgets; blocking for up to a few seconds (on "Tarvolen.ax").
  virtual std::optional<AXNode> findSettingsControl(ProcessID pid, const FoldedQuery& query) = 0;
};

}  // namespace tarvolen
