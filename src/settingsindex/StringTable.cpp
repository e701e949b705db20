/*
 * Picks one localisation out of a property list and flattens it into pairs of key and text.
 * Loading from a file and parsing bytes differ only in how they get the property list; both then
 * share one step that tries the wanted keys in order.
 */
#include "settingsindex/StringTable.h"

#include "settingsindex/PropertyList.h"

namespace tarvolen {

// The pointer refers into entries, so it holds only while the table lives and its entries stay
// unchanged.
const std::string* StringTable::find(std::string_view key) const {
  for (const auto& [k, v] : entries)
    if (k == key) return &v;
  return nullptr;
}

namespace {

std::optional<StringTable> tableOf(const std::optional<PropertyList>& plist,
                                   const std::vector<std::string>& localizationKeys,
                                   std::string* matchedKey) {
  // A failed read or parse arrives here as an empty optional, so it must be tested before the root
  // is used.
  if (!plist || !PropertyList::isDictionary(plist->root())) return std::nullopt;
  for (const auto& key : localizationKeys) {
    auto localization = PropertyList::dictionaryValue(plist->root(), key);
    if (!PropertyList::isDictionary(localization)) continue;
    StringTable table;
    PropertyList::forEachEntry(localization, [&](const std::string& k, PropertyList::Node value) {
      if (auto text = PropertyList::stringValue(value)) table.entries.emplace_back(k, *text);
    });
    // The first dictionary wins even if it holds no strings, giving an empty table. Without a
    // match, matchedKey keeps its old value.
    if (matchedKey != nullptr) *matchedKey = key;
    return table;
  }
  return std::nullopt;
}

}  // namespace

std::optional<StringTable> loadStringTable(const std::filesystem::path& file,
                                           const std::vector<std::string>& localizationKeys,
                                           std::string* matchedKey) {
  return tableOf(PropertyList::read(file), localizationKeys, matchedKey);
}

std::optional<StringTable> parseStringTable(const std::string& bytes,
                                            const std::vector<std::string>& localizationKeys,
                                            std::string* matchedKey) {
  return tableOf(PropertyList::parse(bytes), localizationKeys, matchedKey);
}

}  // namespace tarvolen
