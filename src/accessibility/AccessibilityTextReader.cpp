/*
 * Gives the search session one object in front of the tree walker and the free functions for
 * matching, scrolling and settings search. It supplies the shared accessibility interface and
 * clock, and the walker works with the same enablement record that the reset clears.
 */
#include "accessibility/AccessibilityTextReader.h"

#include "accessibility/ScrollIntoView.h"
#include "accessibility/SettingsControlSearch.h"
#include "accessibility/SettingsSheetSearch.h"
#include "accessibility/TextNodeMatcher.h"

namespace tarvolen {

// The walker is built from enablement_, so that member must stay declared before collector_.
AccessibilityTextReader::AccessibilityTextReader(Accessibility& ax, Workspace& workspace,
                                                 Clock& clock, Screens* screens)
    : ax_(ax),
      clock_(clock),
      enablement_(ax, workspace),
      collector_(ax, clock, enablement_, screens) {}

std::vector<AXNode> AccessibilityTextReader::collectTextNodes(ProcessID pid, int maxNodes,
                                                              double timeBudget) {
  return collector_.collectTextNodes(pid, maxNodes, timeBudget);
}

std::vector<Match> AccessibilityTextReader::matchTextNodes(const FoldedQuery& query,
                                                           const std::vector<AXNode>& nodes) {
  // The namespace qualifier is needed: a bare name would find this member, which takes no
  // accessibility argument.
  return tarvolen::matchTextNodes(ax_, query, nodes);
}

void AccessibilityTextReader::scrollIntoView(const AXElement& element) {
  tarvolen::scrollIntoView(ax_, clock_, element);
}

void AccessibilityTextReader::resetEnhancedInterfaces() { enablement_.resetEnhancedInterfaces(); }

void AccessibilityTextReader::revealInSettingsSheet(ProcessID pid, const FoldedQuery& query) {
  tarvolen::revealInSettingsSheet(ax_, clock_, pid, query);
}

std::optional<AXNode> AccessibilityTextReader::findSettingsControl(ProcessID pid,
                                                                   const FoldedQuery& query) {
  // The time budget is fixed here, while collectTextNodes leaves it to the caller.
  return tarvolen::findSettingsControl(ax_, clock_, pid, query, kSettingsControlTimeBudget);
}

}  // namespace tarvolen
