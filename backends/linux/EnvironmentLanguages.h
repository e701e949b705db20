#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/PreferredLanguages.h"

namespace tarvolen::linux_backend {

// The preferred languages as gettext reads them from the environment: LANGUAGE's list, then the
// first of LC_ALL, LC_MESSAGES and LANG that is set, then English.
class EnvironmentLanguages final : public PreferredLanguages {
 public:
  using Lookup = std::function<const char*(const char*)>;
  explicit EnvironmentLanguages(Lookup lookup = nullptr);

  std::vector<std::string> preferredLanguages() override;

 private:
  Lookup lookup_;
};

}  // namespace tarvolen::linux_backend
