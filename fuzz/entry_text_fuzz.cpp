// Any bytes as a settings text: made into an item and searched for with a query of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "settingsindex/SettingsIndex.h"
#include "text/Folding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarvolen::SettingsIndex;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto cut = bytes.find('\n');
  std::string text = bytes.substr(0, cut);
  std::string query = cut == std::string::npos ? text : bytes.substr(cut + 1);
  std::unordered_set<std::string> seen;
  auto item = SettingsIndex::makeItem(text, "pane", "Pane", std::nullopt, seen);
  if (!item) return 0;
  if (item->entry.searchText(query).empty()) __builtin_trap();
  tarvolen::SettingsItemTable table({*item});
  (void)table.search(tarvolen::foldQuery(query), 4);
  return 0;
}
