/*
 * Checks how settings hits become rows for a suggestion list and how tall that list is. The model
 * turns each hit into a title, a translated line naming its pane, its index and the entry itself,
 * and marks the row whose index is selected. The list height is tied to the panel height, so the
 * two must change together.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeLocalization.h"
#include "panel/SettingsSuggestionsModel.h"

namespace tarvolen {
namespace {

// Gives each entry a new ID and takes the pane's identifier from its name, so equal titles in
// different panes stay distinct entries.
SettingsEntry entry(const std::string& text, const std::string& paneName) {
  return SettingsEntry{
      SettingsEntry::makeID(), "id." + paneName, paneName, text, {text}, false, {}};
}

TEST(SettingsSuggestionsModel, RowsNameTheSettingAndItsPane) {
  fake::FakeLocalization localization;
  SettingsSuggestionsModel model(localization);
  std::vector<SettingsEntry> hits = {entry("Night Shift", "Ekranlar"), entry("Night Shift", "Pil")};
  auto rows = model.rows(hits, std::nullopt);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, "Night Shift");
  EXPECT_EQ(rows[0].paneLine, "Sistem Ayarları › Ekranlar");
  EXPECT_EQ(rows[1].paneLine, "Sistem Ayarları › Pil");
  EXPECT_EQ(rows[1].index, 1u);
  EXPECT_EQ(rows[1].entry, hits[1]);  // a click opens this row's own entry

  // The pane line goes through the string table; a "%@" in a pane name stays text.
  localization.table["Sistem Ayarları › %@"] = "%@ ‹ System Settings";
  // Inserted text is not scanned for placeholders again; otherwise the pane name's own %@ would be
  // taken for an argument.
  EXPECT_EQ(model.rows({entry("Wi-Fi", "50%@")}, std::nullopt)[0].paneLine,
            "50%@ ‹ System Settings");
}

TEST(SettingsSuggestionsModel, OnlyTheSelectedRowInRangeIsHighlighted) {
  Untranslated localization;
  SettingsSuggestionsModel model(localization);
  std::vector<SettingsEntry> hits = {entry("aaa", "P"), entry("bbb", "P"), entry("ccc", "P")};
  struct Case {
    std::optional<std::size_t> selected;
    std::vector<bool> highlighted;
  };
  // Index 3 is one past the last of three hits and must highlight nothing rather than fail.
  const Case cases[] = {{std::nullopt, {false, false, false}},
                        {2, {false, false, true}},
                        {0, {true, false, false}},
                        {3, {false, false, false}}};
  for (const auto& c : cases) {
    std::vector<bool> highlighted;
    for (const auto& row : model.rows(hits, c.selected)) highlighted.push_back(row.isSelected);
    // 99 stands for no selection in the failure message.
    EXPECT_EQ(highlighted, c.highlighted) << c.selected.value_or(99);
  }
}

TEST(SettingsSuggestionsModel, ListHeightFitsThePanel) {
  // With the bar (48) and the spacing (8) the panel is 50 per row plus 70.
  EXPECT_EQ(SettingsSuggestionsModel::height(1) + 48 + 8, 120);
  // The height is 50 per row plus 14, here 4 × 50 + 14. With 48 and 8 added it makes 270, the
  // panel's target height for four suggestions.
  EXPECT_EQ(SettingsSuggestionsModel::height(4), 214);
}

}  // namespace
}  // namespace tarvolen
