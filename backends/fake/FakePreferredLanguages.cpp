/*
 * Both methods take the same lock and the getter returns a copy, so a later change leaves a
 * reader's list alone.
 */
#include "backends/fake/FakePreferredLanguages.h"

namespace tarvolen::fake {

std::vector<std::string> FakePreferredLanguages::preferredLanguages() {
  std::lock_guard lock(mutex_);
  return languages_;
}

void FakePreferredLanguages::set(std::vector<std::string> languages) {
  std::lock_guard lock(mutex_);
  languages_ = std::move(languages);
}

}  // namespace tarvolen::fake
