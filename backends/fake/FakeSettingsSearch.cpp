/*
 * Serves settings entries from tables under a lock, and logs each query's key even when the answer
 * is empty.
 */
#include "backends/fake/FakeSettingsSearch.h"

#include "backends/fake/FakeAccessibilityReader.h"

namespace tarvolen::fake {

void FakeSettingsSearch::warmUp() {
  std::lock_guard lock(mutex_);
  ++warmUps;
}

std::vector<SettingsEntry> FakeSettingsSearch::search(const FoldedQuery& query, std::size_t limit) {
  std::lock_guard lock(mutex_);
  auto key = queryKey(query);
  searches.push_back(key);
  // A query of size 2 gets nothing, even if the table has entries for it.
  if (query.size() < 3) return {};
  auto it = entriesByQuery.find(key);
  if (it == entriesByQuery.end()) return {};
  auto entries = it->second;
  // Trims the copy: 5 entries with a limit of 3 give the first 3, and the table keeps all 5.
  if (entries.size() > limit) entries.resize(limit);
  return entries;
}

SettingsEntry FakeSettingsSearch::shownEntry(const SettingsEntry& entry) {
  std::lock_guard lock(mutex_);
  auto it = shownByText.find(entry.text);
  return it == shownByText.end() ? entry : it->second;
}

}  // namespace tarvolen::fake
