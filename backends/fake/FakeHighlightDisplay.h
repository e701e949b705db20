/*
 * Takes the place of on-screen highlighting by copying what it is asked to show into a list, so a
 * test can read back the sequence of updates.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "search/HighlightDisplay.h"

namespace tarvolen::fake {

// Records each update's hits and current index, and every hide.
class FakeHighlightDisplay final : public HighlightDisplay {
 public:
  struct Update {
    std::vector<Match> matches;
    std::optional<std::size_t> currentIndex;
  };

  void update(const std::vector<Match>& matches, std::optional<std::size_t> currentIndex) override {
    updates.push_back({matches, currentIndex});
    visible = true;
  }
  void hide() override {
    ++hides;
    visible = false;
  }

  std::vector<Update> updates;
  int hides = 0;
  // Follows the latest call: true after an update, even one without matches, false after a hide.
  bool visible = false;
};

}  // namespace tarvolen::fake
