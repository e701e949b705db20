#pragma once

#include <cstddef>

namespace tarvolen {

// A range of a UTF-8 string in bytes, always on user-perceived character boundaries.
struct TextRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
  bool operator==(const TextRange&) const = default;
};

}  // namespace tarvolen
