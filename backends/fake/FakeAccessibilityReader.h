#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "search/AccessibilityReader.h"

namespace tarvolen::fake {

// Joins a folded query into one key, so that tests can configure answers per query.
std::string queryKey(const FoldedQuery& query);

// Hands out configured text nodes per process and hits per query; records every call. Safe to call
// from several queues at once.
class FakeAccessibilityReader final : public AccessibilityReader {
 public:
  using Matcher = std::function<std::vector<Match>(const FoldedQuery&, const std::vector<AXNode>&)>;

  std::vector<AXNode> collectTextNodes(ProcessID pid, int maxNodes, double timeBudget) override;
  std::vector<Match> matchTextNodes(const FoldedQuery& query,
                                    const std::vector<AXNode>& nodes) override;
  void scrollIntoView(const AXElement& element) override;
  void resetEnhancedInterfaces() override;
  void revealInSettingsSheet(ProcessID pid, const FoldedQuery& query) override;
  std::optional<AXNode> findSettingsControl(ProcessID pid, const FoldedQuery& query) override;

  struct Walk {
    ProcessID pid;
    int maxNodes;
    double timeBudget;
  };
  struct Reveal {
    ProcessID pid;
    std::string query;
  };

  // Configuration.
  std::map<ProcessID, std::vector<AXNode>> nodesByPid;
  std::map<std::string, std::vector<Match>> matchesByQuery;  // keyed by queryKey
  Matcher matcher;                                           // replaces matchesByQuery when set
  std::function<void(const AXElement&)> onScroll;            // e.g. moves the element's hit
  std::map<ProcessID, AXNode> controlsByPid;                 // what findSettingsControl finds

  // Record.
  std::vector<Walk> walks;
  int matchCalls = 0;
  std::vector<std::size_t> matchedNodeCounts;
  std::vector<AXElement> scrolled;
  int resets = 0;
  std::vector<Reveal> reveals;
  std::vector<Reveal> controlSearches;

 private:
  std::mutex mutex_;
};

}  // namespace tarvolen::fake
