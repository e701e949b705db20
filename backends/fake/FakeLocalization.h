/*
 * Looks strings up in a table the test fills; a key without an entry comes back as its own text.
 */
#pragma once

#include <map>
#include <string>

#include "platform/Localization.h"

namespace tarvolen::fake {

class FakeLocalization final : public Localization {
 public:
  std::string localizedString(const std::string& key) override {
    auto it = table.find(key);
    return it == table.end() ? key : it->second;
  }
  std::map<std::string, std::string> table;
};

}  // namespace tarvolen::fake
