#pragma once

// Placeholder until the settings index lands: the fields the search session relies on.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

  bool operator==(const SettingsEntry&) const = default;
};

}  // namespace tarvolen
