#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/PreferredLanguages.h"

namespace tarvolen {

// Where the system installs the settings extensions.
inline constexpr const char* systemSettingsExtensionsDirectory =
    "/System/Library/ExtensionKit/Extensions";

// Localisation identifiers to try in a string table, best first: for each preferred language its
// language_region form and its language, then "en" and "Base".
std::vector<std::string> preferredLocalizationKeys(PreferredLanguages& languages);

// Receives the strings of the settings extensions, pane by pane.
class SettingsStringSink {
 public:
  virtual ~SettingsStringSink() = default;
  virtual void beginPane(const std::string& paneID, const std::string& paneName) = 0;
  virtual void offer(const std::string& text, const std::string& paneID,
                     const std::string& paneName,
                     const std::optional<std::string>& revealButton) = 0;
  // The pane's own name is the last candidate of the pane.
  virtual void endPane(const std::string& paneID, const std::string& paneName) = 0;
};

// Walks the extension bundles in `directory` and offers every string of their tables. Unreadable
// items are skipped; nothing is reported.
void enumerateSettingsStrings(const std::filesystem::path& directory,
                              const std::vector<std::string>& localizationKeys,
                              SettingsStringSink& sink);

}  // namespace tarvolen
