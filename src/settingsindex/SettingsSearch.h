#pragma once

#include <cstddef>
#include <vector>

#include "settingsindex/SettingsEntry.h"
#include "text/Folding.h"

namespace tarvolen {

// What the search session needs of the settings index.
class SettingsSearch {
 public:
  virtual ~SettingsSearch() = default;
  // Returns at once; builds the index in the background if it is empty.
  virtual void warmUp() = 0;
  // At most `limit` entries, best first; none for a query shorter than 3 characters. Any thread.
  virtual std::vector<SettingsEntry> search(const FoldedQuery& query, std::size_t limit) = 0;
  // The entry as the settings program shows it: the same string in the first preferred language
  // that has it, where the entry is in another (an English original indexed beside its
  // translation); otherwise the entry itself. Any thread.
  virtual SettingsEntry shownEntry(const SettingsEntry& entry) = 0;
};

}  // namespace tarvolen
