/*
 * Turns a directory of .appex bundles into a stream of strings for a sink. Preferred languages
 * first become an ordered list of localisation keys; then each bundle whose Info.plist names the
 * settings extension point becomes one pane, and the strings of its .loctable files are offered
 * between beginPane and endPane. Directory names are visited in sorted order, and a bundle that
 * fails a check is left out before the sink hears of it.
 */
#include "settingsindex/SettingsExtensions.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "settingsindex/PropertyList.h"
#include "settingsindex/StringTable.h"

namespace tarvolen {
namespace {

namespace fs = std::filesystem;

constexpr const char* settingsExtensionPoint = "com.apple.Settings.extension.ui";
constexpr const char* infoTableName = "InfoPlist.loctable";
constexpr const char* mainTableName = "Localizable.loctable";

// Tables whose contents sit behind a button of the pane, with the main-table key of its title.
const std::map<std::string, std::string, std::less<>> revealButtonKeys = {
    {"DefaultShortcutsTable", "Keyboard Shortcuts…"},
};

// The names in a directory, sorted so that a build does not depend on the file system's order. A
// failed listing is empty. Only plain names are returned, so a joined path stays inside
// `directory`.
std::vector<std::string> listNames(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return names;
  // An error part way through ends the walk, and the names gathered up to then are still returned.
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    auto name = it->path().filename().string();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Compares exactly, case included. A name that is only ".appex" has no extension for
// std::filesystem and does not match.
bool hasExtension(const std::string& name, const char* extension) {
  return fs::path(name).extension() == extension;
}

void walkBundle(const fs::path& bundle, const std::vector<std::string>& keys,
                SettingsStringSink& sink) {
  auto info = PropertyList::read(bundle / "Contents" / "Info.plist");
  if (!info || !PropertyList::isDictionary(info->root())) return;
  auto attributes = PropertyList::dictionaryValue(info->root(), "EXAppExtensionAttributes");
  auto point = PropertyList::stringValue(
      PropertyList::dictionaryValue(attributes, "EXExtensionPointIdentifier"));
  // An absent identifier is an empty optional, which never equals the constant, so such a bundle
  // is skipped too.
  if (point != settingsExtensionPoint) return;
  auto paneID =
      PropertyList::stringValue(PropertyList::dictionaryValue(info->root(), "CFBundleIdentifier"));
  if (!paneID) return;

  auto resources = bundle / "Contents" / "Resources";
  // The name falls back in steps: the localised display name, the one in Info.plist, then the
  // bundle identifier. `nameOrigin` changes along with it, so that it tells where the chosen name
  // was found.
  std::string paneName = *paneID;
  SettingsOrigin nameOrigin{"Info.plist", "CFBundleIdentifier", ""};
  std::string infoLocalization;
  auto infoTable = loadStringTable(resources / infoTableName, keys, &infoLocalization);
  if (const auto* name = infoTable ? infoTable->find("CFBundleDisplayName") : nullptr) {
    paneName = *name;
    nameOrigin = {infoTableName, "CFBundleDisplayName", infoLocalization};
  } else if (auto name = PropertyList::stringValue(
                 PropertyList::dictionaryValue(info->root(), "CFBundleDisplayName"))) {
    paneName = *name;
    nameOrigin = {"Info.plist", "CFBundleDisplayName", ""};
  }
  // Loaded ahead of the loop because button titles come from this table whichever file is being
  // read; the loop meets the same file again and offers its strings.
  auto mainTable = loadStringTable(resources / mainTableName, keys).value_or(StringTable{});

  sink.beginPane(*paneID, paneName);
  for (const auto& file : listNames(resources)) {
    // The info table is left out here; the pane's name reaches the sink through endPane.
    if (!hasExtension(file, ".loctable") || file == infoTableName) continue;
    std::optional<std::string> revealButton;
    auto mapped = revealButtonKeys.find(fs::path(file).stem().string());
    if (mapped != revealButtonKeys.end()) {
      // When the main table lacks the title, the strings are still offered, just without a button.
      if (const auto* title = mainTable.find(mapped->second)) revealButton = *title;
    }
    std::string localization;
    auto table = loadStringTable(resources / file, keys, &localization).value_or(StringTable{});
    for (const auto& [key, text] : table.entries)
      sink.offer(text, *paneID, paneName, revealButton, {file, key, localization});
  }
  sink.endPane(*paneID, paneName, nameOrigin);
}

}  // namespace

std::vector<std::string> preferredLocalizationKeys(PreferredLanguages& languages) {
  return preferredLocalizationKeys(languages.preferredLanguages());
}

std::vector<std::string> preferredLocalizationKeys(const std::vector<std::string>& languages) {
  std::vector<std::string> keys;
  for (const auto& identifier : languages) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at dashes and drops empty parts. "tr-TR" gives "tr_TR" and "tr"; with the two
    // fallbacks added the result is "tr_TR", "tr", "en", "Base". Repeats are kept, and an empty
    // language list still yields the last two.
    while (start <= identifier.size()) {
      auto dash = identifier.find('-', start);
      if (dash == std::string::npos) dash = identifier.size();
      if (dash > start) parts.push_back(identifier.substr(start, dash - start));
      start = dash + 1;
    }
    if (parts.empty()) continue;
    if (parts.size() >= 2) keys.push_back(parts[0] + "_" + parts[1]);
    keys.push_back(parts[0]);
  }
  keys.push_back("en");
  keys.push_back("Base");
  return keys;
}

void enumerateSettingsStrings(const fs::path& directory,
                              const std::vector<std::string>& localizationKeys,
                              SettingsStringSink& sink) {
  for (const auto& name : listNames(directory)) {
    if (hasExtension(name, ".appex")) walkBundle(directory / name, localizationKeys, sink);
  }
}

}  // namespace tarvolen

namespace tarvolen {

void SettingsExtensionsSource::enumerate(const std::vector<std::string>& preferredLanguages,
                                         SettingsStringSink& sink) {
  enumerateSettingsStrings(directory_, preferredLocalizationKeys(preferredLanguages), sink);
}

}  // namespace tarvolen
