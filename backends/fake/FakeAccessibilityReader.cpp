/*
 * Answers accessibility searches from maps and hooks that a test fills in, and notes each call
 * before answering. Its methods take one mutex, but hooks run after it is released. The public
 * fields are outside that protection when touched directly, so set them up before calls can
 * overlap.
 */
#include "backends/fake/FakeAccessibilityReader.h"

namespace tarvolen::fake {

std::string queryKey(const FoldedQuery& query) {
  std::string key;
  for (const auto& c : query) key += c;
  return key;
}

// The limits are recorded but not applied: the process's full configured list comes back, or an
// empty one for an unknown process.
std::vector<AXNode> FakeAccessibilityReader::collectTextNodes(ProcessID pid, int maxNodes,
                                                              double timeBudget) {
  std::lock_guard lock(mutex_);
  walks.push_back({pid, maxNodes, timeBudget});
  auto it = nodesByPid.find(pid);
  return it == nodesByPid.end() ? std::vector<AXNode>{} : it->second;
}

std::vector<Match> FakeAccessibilityReader::matchTextNodes(const FoldedQuery& query,
                                                           const std::vector<AXNode>& nodes) {
  Matcher m;
  {
    std::lock_guard lock(mutex_);
    ++matchCalls;
    matchedNodeCounts.push_back(nodes.size());
    if (!matcher) {
      auto it = matchesByQuery.find(queryKey(query));
      return it == matchesByQuery.end() ? std::vector<Match>{} : it->second;
    }
    // The copy lets the matcher run unlocked. It may then call back into this reader, which would
    // deadlock on the non-recursive mutex otherwise.
    m = matcher;
  }
  return m(query, nodes);
}

void FakeAccessibilityReader::scrollIntoView(const AXElement& element) {
  std::function<void(const AXElement&)> hook;
  {
    std::lock_guard lock(mutex_);
    scrolled.push_back(element);
    hook = onScroll;
  }
  if (hook) hook(element);
}

void FakeAccessibilityReader::resetEnhancedInterfaces() {
  std::lock_guard lock(mutex_);
  ++resets;
}

void FakeAccessibilityReader::revealInSettingsSheet(ProcessID pid, const FoldedQuery& query) {
  std::lock_guard lock(mutex_);
  reveals.push_back({pid, queryKey(query)});
}

// The query affects only the record; the answer depends on the process alone, and searches that
// find nothing are recorded too.
std::optional<AXNode> FakeAccessibilityReader::findSettingsControl(ProcessID pid,
                                                                   const FoldedQuery& query) {
  std::lock_guard lock(mutex_);
  controlSearches.push_back({pid, queryKey(query)});
  auto found = controlsByPid.find(pid);
  if (found == controlsByPid.end()) return std::nullopt;
  return found->second;
}

}  // namespace tarvolen::fake
