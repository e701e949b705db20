#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "search/Match.h"

namespace tarvolen {

// The highlight overlay as the search session drives it (main thread).
class HighlightDisplay {
 public:
  virtual ~HighlightDisplay() = default;
  // Draws the on-screen hits and the current one; shows the overlay if hidden.
  virtual void update(const std::vector<Match>& matches,
                      std::optional<std::size_t> currentIndex) = 0;
  // Hides every overlay window until the next update.
  virtual void hide() = 0;
};

}  // namespace tarvolen
