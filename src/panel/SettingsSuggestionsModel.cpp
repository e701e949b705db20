/*
 * Builds one display row per settings hit, in the same order, with the pane name put into a
 * localized line.
 */
#include "panel/SettingsSuggestionsModel.h"

namespace tarvolen {

std::vector<SettingsSuggestionRow> SettingsSuggestionsModel::rows(
    const std::vector<SettingsEntry>& hits, std::optional<std::size_t> selected) const {
  std::vector<SettingsSuggestionRow> result;
  result.reserve(hits.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const auto& entry = hits[i];
    // An empty optional equals no index, so without a selection no row is marked.
    bool isSelected = selected == i;
    result.push_back({i, entry, entry.text,
                      localizedFormat(localization_, paneLineFormat, {entry.paneName}),
                      isSelected});
  }
  return result;
}

}  // namespace tarvolen
