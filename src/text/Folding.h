#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextRange.h"

namespace tarvolen {

// A folded query: one folded user-perceived character per entry, each a UTF-8 string.
using FoldedQuery = std::vector<std::string>;

// Folds one user-perceived character (UTF-8) to exactly one character: case, diacritics, width and the
// Turkish dotted and dotless i are ignored.
std::string foldCharacter(std::string_view character);

// Trims white space and folds every character of what is left.
FoldedQuery foldQuery(std::string_view text);

// Non-overlapping occurrences of `query` in `text`, in text order, at most `limit`; ranges refer to
// the unfolded text.
std::vector<TextRange> findOccurrences(const FoldedQuery& query, std::string_view text,
                                       std::size_t limit);

// The user-perceived characters of a UTF-8 text, as byte ranges.
std::vector<TextRange> characterRanges(std::string_view text);

// UTF-16 code units in text[0, byteOffset).
std::size_t utf16Length(std::string_view text, std::size_t byteOffset);

}  // namespace tarvolen
