#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvolen {

// A settings text cut at its printf-style placeholders ("%d", "%@", "%1$@", …).
struct PlaceholderSplit {
  // The pieces before, between and after the placeholders, "%%" read as "%"; never empty.
  std::vector<std::string> segments;
  // True when every placeholder is an integer one (also when there is none).
  bool allNumeric = true;
  bool operator==(const PlaceholderSplit&) const = default;
};

PlaceholderSplit splitPlaceholders(std::string_view text);

// Whether a table string is worth an entry: 3 to 160 characters, one line, and more than two
// letters once the placeholders are taken out.
bool isSearchable(std::string_view text);

}  // namespace tarvolen
