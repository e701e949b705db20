/*
 * Collects desktop entry files across data folders and offers a pane's texts to its sink. Both
 * offering methods send the pane's ID and name with each text, along with the table, key and
 * language it came from.
 */
#include "backends/linux/SettingsTexts.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace tarvolen::linux_backend {

namespace fs = std::filesystem;

std::vector<fs::path> findDesktopFiles(const std::vector<fs::path>& dataDirectories,
                                       const std::function<bool(const std::string&)>& wanted) {
  std::vector<fs::path> files;
  std::set<std::string> seen;
  for (const auto& directory : dataDirectories) {
    std::error_code error;
    std::vector<fs::path> here;
    fs::directory_iterator it(directory / "applications", error);
    // A data folder without a readable "applications" folder is skipped, not treated as a failure.
    if (error) continue;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      auto name = it->path().filename().string();
      // The insert fails for a name accepted from an earlier folder, so the first file found wins.
      // Rejected names never enter the set.
      if (wanted(name) && seen.insert(name).second) here.push_back(it->path());
    }
    files.insert(files.end(), here.begin(), here.end());
  }
  // Directory iteration has no defined order; names are unique by now, so sorting by them makes
  // the result repeatable.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return files;
}

void PaneOffer::desktopTexts(const DesktopEntry& entry, const std::string& table) const {
  for (const auto& text : entry.texts) {
    if (text == entry.name) continue;  // offered last, as the pane's name
    sink.offer(text.text, paneID, paneName, std::nullopt, {table, text.key, text.language});
  }
}

void PaneOffer::messages(const std::vector<BuilderString>& strings, const MessageCatalog& catalog,
                         const std::string& language, const std::string& table,
                         const std::optional<std::string>& revealButton) const {
  for (const auto& string : strings) {
    auto key = MessageCatalog::key(string.context, string.msgid);
    // libintl follows the process's languages: without a catalog for ours, none of its texts.
    auto translated =
        language.empty() ? std::nullopt : catalog.translate(string.context, string.msgid);
    if (translated)
      sink.offer(displayedText(*translated), paneID, paneName, revealButton,
                 {table, key, language});
    // Offered even when a translation was found: both share one key and differ in the language
    // given.
    sink.offer(displayedText(string.msgid), paneID, paneName, revealButton, {table, key, "en"});
  }
}

}  // namespace tarvolen::linux_backend
