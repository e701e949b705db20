#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvolen {

// One localisation of a ".loctable" file: its string-valued entries, in the file's order.
struct StringTable {
  std::vector<std::pair<std::string, std::string>> entries;

  // The value of the first entry with that key, or null.
  const std::string* find(std::string_view key) const;

  bool operator==(const StringTable&) const = default;
};

// The first of `localizationKeys` under which the file's root dictionary holds a dictionary; none
// when the file cannot be read or parsed, or no key matches. Non-string values are dropped. The
// key that matched goes to `matchedKey` when given.
std::optional<StringTable> loadStringTable(const std::filesystem::path& file,
                                           const std::vector<std::string>& localizationKeys,
                                           std::string* matchedKey = nullptr);
// The same for the bytes of a table.
std::optional<StringTable> parseStringTable(const std::string& bytes,
                                            const std::vector<std::string>& localizationKeys,
                                            std::string* matchedKey = nullptr);

}  // namespace tarvolen
