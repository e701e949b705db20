#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PreferredLanguages.h"
#include "settingsindex/SettingsSource.h"

namespace tarvolen {

// Where the system installs the settings extensions.
inline constexpr const char* systemSettingsExtensionsDirectory =
    "/System/Library/ExtensionKit/Extensions";

// Localisation identifiers to try in a string table, best first: for each preferred language its
// language_region form and its language, then "en" and "Base".
std::vector<std::string> preferredLocalizationKeys(PreferredLanguages& languages);
std::vector<std::string> preferredLocalizationKeys(const std::vector<std::string>& languages);

// Walks the extension bundles in `directory` and offers every string of their tables. Unreadable
// items are skipped; nothing is reported.
void enumerateSettingsStrings(const std::filesystem::path& directory,
                              const std::vector<std::string>& localizationKeys,
                              SettingsStringSink& sink);

// The extension bundles of one directory as a source of the index.
class SettingsExtensionsSource final : public SettingsSource {
 public:
  explicit SettingsExtensionsSource(std::filesystem::path directory)
      : directory_(std::move(directory)) {}
  void enumerate(const std::vector<std::string>& preferredLanguages,
                 SettingsStringSink& sink) override;

 private:
  std::filesystem::path directory_;
};

}  // namespace tarvolen
