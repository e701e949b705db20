#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Localization.h"
#include "settingsindex/SettingsEntry.h"

namespace tarvolen {

// One row of the settings suggestions under the find bar. Its identity is the entry's id, so two
// entries with the same label in different panes are distinct rows.
struct SettingsSuggestionRow {
  std::size_t index = 0;
  SettingsEntry entry;   // handed to the controller when the row is clicked
  std::string title;     // one line, shortened in the middle
  std::string paneLine;  // one line, cut at the end
  bool isSelected = false;
  bool operator==(const SettingsSuggestionRow&) const = default;
};

// What the suggestions list shows for the controller's settingsHits and selectedSettingsHit; the
// view only renders it and reports clicks.
class SettingsSuggestionsModel {
 public:
  static constexpr const char* paneLineFormat = "Sistem Ayarları › %@";
  static constexpr const char* symbolName = "gearshape";
  static constexpr double rowHeight = 50;
  static constexpr double listPadding = 7;
  static constexpr double listCornerRadius = 22;
  static constexpr double borderWidth = 1;
  static constexpr double borderOpacity = 0.15;
  static constexpr double rowHorizontalPadding = 14;
  static constexpr double rowCornerRadius = 15;
  static constexpr double selectedFillOpacity = 0.3;
  static constexpr double symbolFontSize = 16;
  static constexpr double titleFontSize = 17;
  static constexpr double paneFontSize = 14;
  static constexpr double symbolSpacing = 8;
  static constexpr double lineSpacing = 1;

  explicit SettingsSuggestionsModel(Localization& localization) : localization_(localization) {}

  // A selection past the end of the list highlights no row.
  std::vector<SettingsSuggestionRow> rows(const std::vector<SettingsEntry>& hits,
                                          std::optional<std::size_t> selected) const;

  // Height of the list with that many rows: the rows and the padding above and below.
  static double height(std::size_t rowCount) {
    return rowHeight * static_cast<double>(rowCount) + 2 * listPadding;
  }

 private:
  Localization& localization_;
};

}  // namespace tarvolen
