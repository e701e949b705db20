/*
 * Sorts the characters of UTF-8 text into letters, numbers and trimmable ones with ICU's Unicode
 * properties. The letter and number tests look at the first code point alone, numberRuns applies
 * the number test to whole characters, and trimmed works code point by code point from both ends.
 * Malformed bytes decode to a negative value, which belongs to no class.
 */
#include "settingsindex/CharacterClass.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "text/Folding.h"

namespace tarvolen {
namespace {

UChar32 firstCodePoint(std::string_view character) {
  if (character.empty()) return U_SENTINEL;
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), i,
          static_cast<int32_t>(character.size()), c);
  return c;
}

bool isNewline(UChar32 c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool inSet(UChar32 c, TrimSet set) {
  if (c < 0) return false;
  bool space = c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR;
  if (set == TrimSet::whitespace) return space;
  return space || isNewline(c) ||
         u_getIntPropertyValue(c, UCHAR_GENERAL_CATEGORY_MASK) & U_GC_P_MASK;
}

}  // namespace

bool isLetterCharacter(std::string_view character) {
  UChar32 c = firstCodePoint(character);
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool isNumberCharacter(std::string_view character) {
  UChar32 c = firstCodePoint(character);
  return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::vector<std::string> numberRuns(std::string_view text) {
  std::vector<std::string> runs;
  std::string run;
  // A character that is no number closes the run, so "1.5 of 10" gives "1", "5" and "10".
  for (const auto& r : characterRanges(text)) {
    auto character = text.substr(r.begin, r.size());
    if (isNumberCharacter(character)) {
      run += character;
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

std::string_view trimmed(std::string_view text, TrimSet set) {
  // The result is a view into `text`, so it is valid no longer than those bytes. The backward scan
  // is bounded by `begin`; a text made of trimmable characters alone leaves nothing for it and
  // yields an empty view.
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(s, next, length, c);
    if (!inSet(c, set)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(s, begin, previous, c);
    if (!inSet(c, set)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace tarvolen
