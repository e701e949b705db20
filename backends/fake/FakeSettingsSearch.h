#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "settingsindex/SettingsSearch.h"

namespace tarvolen::fake {

// Configured entries per query; records warm-ups and searches.
class FakeSettingsSearch final : public SettingsSearch {
 public:
  void warmUp() override;
  std::vector<SettingsEntry> search(const FoldedQuery& query, std::size_t limit) override;
  SettingsEntry shownEntry(const SettingsEntry& entry) override;

  std::map<std::string, std::vector<SettingsEntry>> entriesByQuery;  // keyed by queryKey
  std::map<std::string, SettingsEntry> shownByText;  // entries shown in another language

  int warmUps = 0;
  std::vector<std::string> searches;

 private:
  std::mutex mutex_;
};

}  // namespace tarvolen::fake
