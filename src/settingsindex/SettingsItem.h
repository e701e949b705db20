#pragma once

#include <set>
#include <string>

#include "settingsindex/SettingsEntry.h"
#include "text/Folding.h"

namespace tarvolen {

// One entry as the index stores it, with its two search keys.
struct SettingsItem {
  SettingsEntry entry;
  FoldedText folded;             // entry.text folded character by character
  std::set<std::string> tokens;  // the folded words: runs of letters and numbers
  bool operator==(const SettingsItem&) const = default;
};

}  // namespace tarvolen
