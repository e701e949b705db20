#pragma once

#include <string>
#include <vector>

namespace tarvolen {

// The user's preferred languages, most preferred first, as BCP 47 identifiers such as "tr-TR" or
// "zh-Hans-CN".
class PreferredLanguages {
 public:
  virtual ~PreferredLanguages() = default;
  virtual std::vector<std::string> preferredLanguages() = 0;
};

}  // namespace tarvolen
