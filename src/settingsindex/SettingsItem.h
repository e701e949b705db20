#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "settingsindex/SettingsEntry.h"
#include "settingsindex/SettingsSource.h"
#include "text/Folding.h"

namespace tarvolen {

// One entry as the index stores it, with its two search keys.
struct SettingsItem {
  SettingsEntry entry;
  FoldedText folded;             // entry.text folded character by character
  std::set<std::string> tokens;  // the folded words: runs of letters and numbers
  SettingsOrigin origin;
  bool operator==(const SettingsItem&) const = default;
};

// Folded character k of a folded text.
inline std::string_view foldedCharacter(const FoldedText& text, std::size_t k) {
  std::string_view folded(text.folded);
  if (text.foldedStarts.empty()) return folded.substr(k, 1);
  return folded.substr(text.foldedStarts[k], text.foldedStarts[k + 1] - text.foldedStarts[k]);
}

}  // namespace tarvolen
