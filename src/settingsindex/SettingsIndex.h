#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/PreferredLanguages.h"
#include "runtime/Runtime.h"
#include "settingsindex/SettingsEntry.h"
#include "settingsindex/SettingsItem.h"
#include "settingsindex/SettingsItemTable.h"
#include "settingsindex/SettingsSearch.h"
#include "settingsindex/SettingsSource.h"
#include "text/Folding.h"

namespace tarvolen {

// The searchable texts of the system settings, built once in the background from every settings
// application's source, in the order given.
class SettingsIndex final : public SettingsSearch {
 public:
  using Item = SettingsItem;
  using Sources = std::vector<std::shared_ptr<SettingsSource>>;

  SettingsIndex(Runtime& runtime, Sources sources, PreferredLanguages& languages);
  // The extensions' string tables in one directory as the only source.
  SettingsIndex(Runtime& runtime, std::filesystem::path extensionsDirectory,
                PreferredLanguages& languages);

  // The process-wide index, configured once at launch and made at once (see SharedInstance).
  static SettingsIndex& configureShared(Runtime& runtime, std::filesystem::path extensionsDirectory,
                                        PreferredLanguages& languages);
  static SettingsIndex& configureShared(Runtime& runtime, Sources sources,
                                        PreferredLanguages& languages);
  static SettingsIndex& shared();

  void warmUp() override;
  std::vector<SettingsEntry> search(const FoldedQuery& query, std::size_t limit) override;
  SettingsEntry shownEntry(const SettingsEntry& entry) override;

  // Reads every source into items, in the order they are made. Slow: background only.
  std::vector<Item> buildItems();
  static std::vector<Item> buildItems(const Sources& sources,
                                      const std::vector<std::string>& preferredLanguages);
  // One extension directory read with ready-made localisation keys.
  static std::vector<Item> buildItems(const std::filesystem::path& extensionsDirectory,
                                      const std::vector<std::string>& localizationKeys);

  // The item for one table string, or none when it is not searchable or already in `seen` (the
  // texts met so far in the same pane).
  static std::optional<Item> makeItem(const std::string& candidate, const std::string& paneID,
                                      const std::string& paneName,
                                      const std::optional<std::string>& revealButton,
                                      std::unordered_set<std::string>& seen,
                                      const SettingsOrigin& origin = {});

  // How many items are published (0 until a build has stored its result).
  std::size_t itemCount();

 private:
  using Items = std::shared_ptr<const SettingsItemTable>;
  Items snapshot();
  // Outlives the index while a build is still running.
  struct State {
    std::mutex lock;
    Items items;
  };

  Runtime& runtime_;
  Sources sources_;
  PreferredLanguages& languages_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tarvolen
