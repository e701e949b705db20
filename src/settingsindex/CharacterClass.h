#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvolen {

// Character classes of settings texts, taken from the first code point of a user-perceived
// character (UTF-8).
bool isLetterCharacter(std::string_view character);
bool isNumberCharacter(std::string_view character);

// Maximal runs of characters that are all numbers, in text order.
std::vector<std::string> numberRuns(std::string_view text);

// Code points stripped from the ends of a text.
enum class TrimSet {
  whitespace,                        // space separators and tab, not line breaks
  whitespaceNewlinesAndPunctuation,  // what a text to look for should not begin or end with
};
std::string_view trimmed(std::string_view text, TrimSet set);

}  // namespace tarvolen
