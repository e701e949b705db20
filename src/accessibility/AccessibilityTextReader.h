#pragma once

#include <vector>

#include "accessibility/AccessibilityEnablement.h"
#include "accessibility/TextNodeCollector.h"
#include "platform/Accessibility.h"
#include "platform/Workspace.h"
#include "runtime/Clock.h"
#include "search/AccessibilityReader.h"

namespace tarvolen {

// The accessibility text reader the search session uses: tree walks, text matching, scrolling into
// view and the settings-sheet search over one accessibility interface. Owns the enablement
// bookkeeping, so the program keeps one reader.
class AccessibilityTextReader final : public AccessibilityReader {
 public:
  // `screens`, when given, bounds what the walks count as visible (see TextNodeCollector).
  AccessibilityTextReader(Accessibility& ax, Workspace& workspace, Clock& clock,
                          Screens* screens = nullptr);

  std::vector<AXNode> collectTextNodes(ProcessID pid, int maxNodes, double timeBudget) override;
  std::vector<Match> matchTextNodes(const FoldedQuery& query,
                                    const std::vector<AXNode>& nodes) override;
  void scrollIntoView(const AXElement& element) override;
  void resetEnhancedInterfaces() override;
  void revealInSettingsSheet(ProcessID pid, const FoldedQuery& query) override;
  std::optional<AXNode> findSettingsControl(ProcessID pid, const FoldedQuery& query) override;

  // GNOME Settings' display pane holds its controls about 200 elements deep.
  static constexpr double kSettingsControlTimeBudget = 3.0;

 private:
  Accessibility& ax_;
  Clock& clock_;
  AccessibilityEnablement enablement_;
  TextNodeCollector collector_;
};

}  // namespace tarvolen
