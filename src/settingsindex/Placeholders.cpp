#include "settingsindex/Placeholders.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

#include "settingsindex/CharacterClass.h"
#include "text/Folding.h"

namespace tarvolen {
namespace {

// Compiled once; a pattern is safe to share between threads, its matchers are not.
const icu::RegexPattern& placeholderPattern() {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(
            R"re(%%|%(\d+\$)?([-+ #0]*)\d*(\.\d+)?(hh|h|ll|l|q|z|t|j)?[@dDiuUxXoOfeEgGcCsSpaA])re"),
        0, status));
    if (U_FAILURE(status)) std::abort();  // a constant pattern: cannot fail
    return compiled;
  }();
  return *pattern;
}

std::string toUTF8(const icu::UnicodeString& text, int32_t begin, int32_t end) {
  std::string out;
  text.tempSubStringBetween(begin, end).toUTF8String(out);
  return out;
}

std::string unescapePercent(std::string segment) {
  std::string out;
  out.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    out += segment[i];
    if (segment[i] == '%' && i + 1 < segment.size() && segment[i + 1] == '%') ++i;
  }
  return out;
}

bool isNumericConversion(UChar c) {
  switch (c) {
    case u'd':
    case u'D':
    case u'i':
    case u'u':
    case u'U':
    case u'x':
    case u'X':
    case u'o':
      return true;
    default:
      return false;
  }
}

// "100% and" reads as a space flag and the conversion "a". A space-flagged conversion that runs
// on into a word is a percent sign followed by that word.
bool isPercentSign(const icu::UnicodeString& text, icu::RegexMatcher& matcher, int32_t end,
                   UErrorCode& status) {
  if (matcher.group(2, status).indexOf(u' ') < 0 || U_FAILURE(status)) return false;
  return end < text.length() && u_isalpha(text.char32At(end));
}

}  // namespace

PlaceholderSplit splitPlaceholders(std::string_view text) {
  PlaceholderSplit split;
  // A matcher is costly to make and not shareable: one per thread, reset for each text. It refers
  // to its input, so the input lives beside it.
  struct Scratch {
    icu::UnicodeString input;
    std::unique_ptr<icu::RegexMatcher> matcher;
  };
  thread_local Scratch scratch;
  UErrorCode status = U_ZERO_ERROR;
  if (!scratch.matcher) scratch.matcher.reset(placeholderPattern().matcher(status));
  if (U_FAILURE(status) || !scratch.matcher) {
    split.segments.push_back(unescapePercent(std::string(text)));
    return split;
  }
  auto& unicode = scratch.input;
  auto& matcher = scratch.matcher;
  unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  matcher->reset(unicode);
  int32_t cursor = 0;
  while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
    int32_t start = matcher->start(status);
    int32_t end = matcher->end(status);
    if (U_FAILURE(status)) break;
    if (end - start == 2 && unicode.charAt(start + 1) == u'%') continue;  // "%%", a percent sign
    if (isPercentSign(unicode, *matcher, end, status)) continue;
    split.segments.push_back(unescapePercent(toUTF8(unicode, cursor, start)));
    if (!isNumericConversion(unicode.charAt(end - 1))) split.allNumeric = false;
    cursor = end;
  }
  split.segments.push_back(unescapePercent(toUTF8(unicode, cursor, unicode.length())));
  return split;
}

bool isSearchable(std::string_view text) {
  auto length = characterRanges(text).size();
  if (length < 3 || length > 160) return false;
  if (text.find('\n') != std::string_view::npos) return false;
  std::string letters;
  for (const auto& segment : splitPlaceholders(text).segments) letters += segment;
  std::size_t count = 0;
  for (const auto& r : characterRanges(letters)) {
    if (isLetterCharacter(std::string_view(letters).substr(r.begin, r.size())) && ++count > 2)
      return true;
  }
  return false;
}

}  // namespace tarvolen
