#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/PreferredLanguages.h"

namespace tarvolen::fake {

// A fixed preferred-language list that tests can change; safe to read from a build on another
// queue.
class FakePreferredLanguages final : public PreferredLanguages {
 public:
  explicit FakePreferredLanguages(std::vector<std::string> languages = {})
      : languages_(std::move(languages)) {}

  std::vector<std::string> preferredLanguages() override;
  void set(std::vector<std::string> languages);

 private:
  std::mutex mutex_;
  std::vector<std::string> languages_;
};

}  // namespace tarvolen::fake
