#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvolen {

// Where an indexed text was read: enough to find it again in the settings application's files.
struct SettingsOrigin {
  std::string table;     // the string table, GtkBuilder file or desktop entry
  std::string key;       // its key there; a message id with context is "context\x04msgid"
  std::string language;  // the localisation it is in, such as "tr" or "en"
  bool operator==(const SettingsOrigin&) const = default;
};

// Receives the strings of one settings application, pane by pane.
class SettingsStringSink {
 public:
  virtual ~SettingsStringSink() = default;
  virtual void beginPane(const std::string& paneID, const std::string& paneName) = 0;
  virtual void offer(const std::string& text, const std::string& paneID,
                     const std::string& paneName, const std::optional<std::string>& revealButton,
                     const SettingsOrigin& origin) = 0;
  // The pane's own name is the last candidate of the pane.
  virtual void endPane(const std::string& paneID, const std::string& paneName,
                       const SettingsOrigin& nameOrigin) = 0;
};

// One settings application whose texts go into the index. Reads files only; whatever cannot be
// read is skipped without a report.
class SettingsSource {
 public:
  virtual ~SettingsSource() = default;
  // `preferredLanguages` are BCP 47 identifiers, best first. Runs on a background thread.
  virtual void enumerate(const std::vector<std::string>& preferredLanguages,
                         SettingsStringSink& sink) = 0;
};

}  // namespace tarvolen
