#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolen {

struct SettingsEntry {
  std::array<std::uint8_t, 16> id{};
  std::string paneID;
  std::string paneName;
  std::string text;
  std::vector<std::string> segments;
  bool hasOnlyNumericPlaceholders = false;
  std::optional<std::string> revealButton;

  // The text to look for inside the opened settings pane for the query as typed.
  std::string searchText(std::string_view query) const;

  bool operator==(const SettingsEntry&) const = default;
};

}  // namespace tarvolen
