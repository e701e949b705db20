#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/TextRange.h"

// Text is UTF-8 and handled as user-perceived characters (extended grapheme clusters); a carriage
// return followed by a line feed is one character. A byte that is not part of well-formed UTF-8 is
// a character of its own and folds to itself. Every function here is safe on any thread.

namespace tarvolen {

// A folded query: one folded user-perceived character per entry, each a UTF-8 string.
using FoldedQuery = std::vector<std::string>;

// Folds one user-perceived character (UTF-8) to exactly one character: case, diacritics, width and
// the Turkish dotted and dotless i are ignored. Canonically equivalent characters fold to the same
// bytes (results are in NFC), so folded characters compare with ==.
std::string foldCharacter(std::string_view character);

// Trims white space and line breaks (Unicode White_Space) at both ends and folds every character of
// what is left: as many entries as the trimmed text has characters.
FoldedQuery foldQuery(std::string_view text);

// Non-overlapping occurrences of `query` in `text`, in text order, at most `limit`; ranges refer to
// the unfolded text and lie on its character boundaries. An empty query finds nothing.
std::vector<TextRange> findOccurrences(const FoldedQuery& query, std::string_view text,
                                       std::size_t limit);

// The user-perceived characters of a UTF-8 text, as byte ranges.
std::vector<TextRange> characterRanges(std::string_view text);

// UTF-16 code units in text[0, byteOffset) (a malformed byte counts one, like its replacement
// character); an offset past the end counts the whole text.
std::size_t utf16Length(std::string_view text, std::size_t byteOffset);

// A text folded once, for a matcher that searches the same text on many passes: searching it gives
// exactly what findOccurrences gives on the text itself, several times faster. It does not refer to
// the text it was made from.
struct FoldedText {
  // The folded characters, concatenated.
  std::string folded;
  // Where each character starts in `folded` and in the text, each followed by the total size.
  // Either is empty when every character on its side is one byte (ASCII, say, or folded Turkish
  // letters), and character k then is byte k there.
  std::vector<std::size_t> foldedStarts;
  std::vector<std::size_t> textStarts;

  std::size_t characterCount() const {
    if (!textStarts.empty()) return textStarts.size() - 1;
    if (!foldedStarts.empty()) return foldedStarts.size() - 1;
    return folded.size();
  }
  bool operator==(const FoldedText&) const = default;
};

// Folds every character of `text`.
FoldedText foldText(std::string_view text);

// The same as findOccurrences on the text `text` was folded from.
std::vector<TextRange> findOccurrences(const FoldedQuery& query, const FoldedText& text,
                                       std::size_t limit);

}  // namespace tarvolen
