#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvolen::linux_backend {

// One text of a desktop entry in one language.
struct DesktopEntryText {
  std::string key;  // "Name", "Comment" or "Keywords"
  std::string text;
  std::string language;  // the locale of the "[tr]" form it came from; "en" for the original
  bool operator==(const DesktopEntryText&) const = default;
};

struct DesktopEntry {
  std::vector<std::string> command;  // Exec split into its arguments, field codes left out
  DesktopEntryText name;             // in the best preferred language that has one
  // Name, Comment and each keyword: the best translation, then the original when it differs.
  std::vector<DesktopEntryText> texts;
  std::vector<std::string> categories;
};

// The "Desktop Entry" group of a desktop file's bytes, read with GLib's key-file parser, in the
// preferred languages (BCP 47, best first). None without a Name or a usable Exec.
std::optional<DesktopEntry> readDesktopEntry(const std::string& bytes,
                                             const std::vector<std::string>& languages);

}  // namespace tarvolen::linux_backend
