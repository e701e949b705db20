#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settingsindex/SettingsItem.h"
#include "text/Folding.h"

namespace tarvolen {

// A published list of index items with the folded texts laid end to end, so that a search is one
// substring scan over contiguous bytes instead of one scan per item. Immutable; searched from any
// thread.
class SettingsItemTable {
 public:
  // Shorter queries find nothing.
  static constexpr std::size_t minimumQueryLength = 3;

  explicit SettingsItemTable(std::vector<SettingsItem> items);

  const std::vector<SettingsItem>& items() const { return items_; }

  // At most `limit` entries, best first: a whole-query match at the start of a text, then after a
  // space, then anywhere, shorter texts first; then texts holding every word of the query. One
  // entry per pane and text.
  std::vector<SettingsEntry> search(const FoldedQuery& query, std::size_t limit) const;
  // The same ranking as positions into items().
  std::vector<std::size_t> rank(const FoldedQuery& query, std::size_t limit) const;

 private:
  // For every item, the character position of the leftmost occurrence of `query`, or -1.
  void findLeftmost(const FoldedQuery& query, std::vector<std::int32_t>& positions) const;

  std::vector<SettingsItem> items_;
  std::string joined_;                 // every item's folded text, each followed by a NUL
  std::vector<std::uint32_t> starts_;  // where each item's text starts in joined_, then the end
  // Beside the items so that a scan touches them only for texts with characters of several bytes.
  std::vector<std::uint8_t> multiByte_;
};

}  // namespace tarvolen
