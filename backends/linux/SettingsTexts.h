#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/BuilderStrings.h"
#include "backends/linux/DesktopEntry.h"
#include "backends/linux/MessageCatalog.h"
#include "settingsindex/SettingsSource.h"

// What the readers of the Linux settings applications share: finding desktop entries and handing
// translated interface texts to the index.
namespace tarvolen::linux_backend {

// The files in "<data folder>/applications" whose names `wanted` accepts, sorted by name; a name
// in an earlier folder hides the same name in a later one.
std::vector<std::filesystem::path> findDesktopFiles(
    const std::vector<std::filesystem::path>& dataDirectories,
    const std::function<bool(const std::string&)>& wanted);

// One pane being offered to a sink.
struct PaneOffer {
  SettingsStringSink& sink;
  std::string paneID;
  std::string paneName;

  // The comment and keywords of the pane's desktop entry (its name comes with endPane), and the
  // original name when the pane is named in a translation.
  void desktopTexts(const DesktopEntry& entry, const std::string& table) const;
  // Each message as translated, then as written, both as shown on screen.
  void messages(const std::vector<BuilderString>& strings, const MessageCatalog& catalog,
                const std::string& language, const std::string& table,
                const std::optional<std::string>& revealButton = std::nullopt) const;
};

}  // namespace tarvolen::linux_backend
