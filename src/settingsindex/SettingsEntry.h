#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolen {

struct SettingsEntry {
  using ID = std::array<std::uint8_t, 16>;

  ID id{};
  std::string paneID;
  std::string paneName;
  std::string text;
  std::vector<std::string> segments;
  bool hasOnlyNumericPlaceholders = false;
  std::optional<std::string> revealButton;

  // A fresh random (version 4) UUID; not stable across index builds.
  static ID makeID();

  // The text to look for inside the opened settings pane for the query as typed; never empty: the
  // pane's name when no piece of the text holds more than punctuation.
  std::string searchText(std::string_view query) const;

  // Over all seven fields, in declaration order.
  std::size_t hash() const;

  bool operator==(const SettingsEntry&) const = default;
};

}  // namespace tarvolen

template <>
struct std::hash<tarvolen::SettingsEntry> {
  std::size_t operator()(const tarvolen::SettingsEntry& entry) const { return entry.hash(); }
};
