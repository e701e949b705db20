#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvolen {

// One code point decoded from UTF-8; `length` is 1 and `valid` false for a byte that does not start
// a well-formed sequence, so that every malformed byte stands alone.
struct DecodedCodePoint {
  char32_t codePoint = 0;
  std::size_t length = 1;
  bool valid = false;
};

// Decodes the code point at text[at] (at < text.size()), strictly: no overlong forms, surrogates or
// values past U+10FFFF.
inline DecodedCodePoint decodeUtf8(std::string_view text, std::size_t at) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t left = text.size() - at;
  const unsigned b0 = s[0];
  if (b0 < 0x80) return {b0, 1, true};
  auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return k < left && s[k] >= lo && s[k] <= hi;
  };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (cont(1)) return {char32_t(((b0 & 0x1F) << 6) | (s[1] & 0x3F)), 2, true};
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
    if (cont(1, lo, hi) && cont(2)) {
      return {char32_t(((b0 & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F)), 3, true};
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (cont(1, lo, hi) && cont(2) && cont(3)) {
      return {char32_t(((b0 & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) |
                       (s[3] & 0x3F)),
              4, true};
    }
  }
  return {0xFFFD, 1, false};
}

// Splits a UTF-8 text into user-perceived characters (extended grapheme clusters), front to back:
// plain ASCII inline, everything else by the cluster rules over ICU's character properties, and
// Indic conjuncts by an ICU character iterator (one per thread).
class CharacterScanner {
 public:
  explicit CharacterScanner(std::string_view text) : text_(text) {}

  // The end of the character that starts at `begin`, which must be a character boundary before the
  // end of the text.
  std::size_t next(std::size_t begin) {
    const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
    const std::size_t n = text_.size();
    if (s[begin] < 0x80 && (begin + 1 == n || s[begin + 1] < 0x80)) {
      if (s[begin] != '\r' || begin + 1 == n || s[begin + 1] != '\n') return begin + 1;
      codePoint_ = 0;
      return begin + 2;
    }
    return nextSlow(begin);
  }

  // After next() returned a character of more than one byte: its code point if it is one code
  // point, else 0.
  char32_t codePoint() const { return codePoint_; }

 private:
  std::size_t nextSlow(std::size_t begin);
  std::size_t nextWithIcu(std::size_t begin, std::size_t atLeast);

  std::string_view text_;
  char32_t codePoint_ = 0;
  // The stretch of well-formed text the thread's ICU iterator is set on, if this scanner set it.
  std::size_t regionBegin_ = 0;
  std::size_t regionEnd_ = 0;
  std::uint64_t regionTicket_ = 0;
};

}  // namespace tarvolen
