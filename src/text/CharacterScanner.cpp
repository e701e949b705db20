#include "text/CharacterScanner.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <atomic>

namespace tarvolen {
namespace {

// The break properties of a code point in one byte: its Grapheme_Cluster_Break class in the low
// bits, Extended_Pictographic in the top bit, and whether it is a virama (canonical combining class
// 9): ICU joins Indic conjuncts across those, a rule left to ICU itself.
constexpr std::uint8_t pictographic = 0x80;
constexpr std::uint8_t virama = 0x40;
constexpr std::uint8_t classMask = 0x1F;

std::uint8_t lookUpProperties(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  auto p = static_cast<std::uint8_t>(u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK));
  if (u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC)) p |= pictographic;
  if (u_getCombiningClass(u) == 9) p |= virama;
  return p;
}

// The first two planes, where text and emoji live, are looked up once per block of 256 code points
// and kept for the life of the process; blocks are published atomically, as any thread may ask.
std::uint8_t properties(char32_t c) {
  constexpr std::size_t blockCount = 0x20000 >> 8;
  static std::atomic<const std::uint8_t*> blocks[blockCount];
  if (c >= 0x20000) return lookUpProperties(c);
  std::atomic<const std::uint8_t*>& slot = blocks[c >> 8];
  const std::uint8_t* block = slot.load(std::memory_order_acquire);
  if (!block) {
    auto* fresh = new std::uint8_t[256];
    const char32_t base = c & ~char32_t{0xFF};
    for (char32_t k = 0; k < 256; ++k) fresh[k] = lookUpProperties(base + k);
    const std::uint8_t* expected = nullptr;
    if (slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
      block = fresh;
    } else {
      delete[] fresh;
      block = expected;
    }
  }
  return block[c & 0xFF];
}

// Whether no boundary lies between a code point of class `before` and one of class `after`, within
// one character. `closesEmojiSequence`: `after` is pictographic and follows pictographic, Extend*,
// ZWJ. `regionalIndicators`: how many regional indicators the character ends with.
bool joins(int before, int after, bool closesEmojiSequence, std::size_t regionalIndicators) {
  if (before == U_GCB_CR) return after == U_GCB_LF;
  if (before == U_GCB_CONTROL || before == U_GCB_LF) return false;
  if (after == U_GCB_CONTROL || after == U_GCB_CR || after == U_GCB_LF) return false;
  if (before == U_GCB_L &&
      (after == U_GCB_L || after == U_GCB_V || after == U_GCB_LV || after == U_GCB_LVT)) {
    return true;
  }
  if ((before == U_GCB_LV || before == U_GCB_V) && (after == U_GCB_V || after == U_GCB_T)) {
    return true;
  }
  if ((before == U_GCB_LVT || before == U_GCB_T) && after == U_GCB_T) return true;
  if (after == U_GCB_EXTEND || after == U_GCB_ZWJ || after == U_GCB_SPACING_MARK) return true;
  if (before == U_GCB_PREPEND) return true;
  if (before == U_GCB_ZWJ && closesEmojiSequence) return true;
  return before == U_GCB_REGIONAL_INDICATOR && after == U_GCB_REGIONAL_INDICATOR &&
         regionalIndicators % 2 == 1;
}

// UBreakIterator is not thread-safe, so every thread has its own; the ticket says which scanner set
// its text last.
struct ThreadCharacterIterator {
  UBreakIterator* iterator = nullptr;
  UText text = UTEXT_INITIALIZER;
  std::uint64_t ticket = 0;

  ThreadCharacterIterator() {
    UErrorCode status = U_ZERO_ERROR;
    iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) iterator = nullptr;
  }
  ~ThreadCharacterIterator() {
    if (iterator) ubrk_close(iterator);
    utext_close(&text);
  }
  ThreadCharacterIterator(const ThreadCharacterIterator&) = delete;
  ThreadCharacterIterator& operator=(const ThreadCharacterIterator&) = delete;
};

ThreadCharacterIterator& threadIterator() {
  thread_local ThreadCharacterIterator it;
  return it;
}

std::atomic<std::uint64_t> nextTicket{1};

// Longest stretch handed to ICU at once; its offsets are 32-bit.
constexpr std::size_t maximumRegion = std::size_t{1} << 30;

}  // namespace

// The extended grapheme cluster rules, walked one code point at a time from a known boundary. A
// malformed byte ends the character before it.
std::size_t CharacterScanner::nextSlow(std::size_t begin) {
  codePoint_ = 0;
  const DecodedCodePoint first = decodeUtf8(text_, begin);
  if (!first.valid) return begin + 1;
  const std::uint8_t firstProperties = properties(first.codePoint);
  int before = firstProperties & classMask;
  // 0: outside an emoji sequence; 1: after pictographic Extend*; 2: after that and a ZWJ.
  int emoji = (firstProperties & pictographic) ? 1 : 0;
  std::size_t regionalIndicators = before == U_GCB_REGIONAL_INDICATOR ? 1 : 0;
  bool hasVirama = (firstProperties & virama) != 0;
  std::size_t end = begin + first.length;
  while (end < text_.size()) {
    const DecodedCodePoint c = decodeUtf8(text_, end);
    if (!c.valid) break;
    const std::uint8_t p = properties(c.codePoint);
    const int after = p & classMask;
    const bool isPictographic = (p & pictographic) != 0;
    if (!joins(before, after, emoji == 2 && isPictographic, regionalIndicators)) break;
    if (isPictographic) {
      emoji = 1;
    } else if (emoji == 1 && after == U_GCB_ZWJ) {
      emoji = 2;
    } else if (emoji != 1 || after != U_GCB_EXTEND) {
      emoji = 0;
    }
    regionalIndicators = after == U_GCB_REGIONAL_INDICATOR ? regionalIndicators + 1 : 0;
    hasVirama = hasVirama || (p & virama) != 0;
    before = after;
    end += c.length;
  }
  if (hasVirama) return nextWithIcu(begin, end);
  if (end == begin + first.length) codePoint_ = first.codePoint;
  return end;
}

// ICU's end of the character at `begin`, which is at least `atLeast`.
std::size_t CharacterScanner::nextWithIcu(std::size_t begin, std::size_t atLeast) {
  ThreadCharacterIterator& it = threadIterator();
  if (!it.iterator) return atLeast;
  if (it.ticket != regionTicket_ || regionTicket_ == 0 || begin < regionBegin_ ||
      begin >= regionEnd_) {
    // ICU would merge malformed bytes into replacement characters; they stay outside its region.
    std::size_t end = begin;
    const std::size_t limit =
        text_.size() - begin > maximumRegion ? begin + maximumRegion : text_.size();
    while (end < limit) {
      const DecodedCodePoint c = decodeUtf8(text_, end);
      if (!c.valid) break;
      end += c.length;
    }
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&it.text, text_.data() + begin, static_cast<int64_t>(end - begin), &status);
    ubrk_setUText(it.iterator, &it.text, &status);
    if (U_FAILURE(status)) {
      it.ticket = 0;
      return atLeast;
    }
    regionTicket_ = nextTicket.fetch_add(1, std::memory_order_relaxed);
    it.ticket = regionTicket_;
    regionBegin_ = begin;
    regionEnd_ = end;
  }
  const int32_t next = ubrk_following(it.iterator, static_cast<int32_t>(begin - regionBegin_));
  if (next == UBRK_DONE || regionBegin_ + static_cast<std::size_t>(next) < atLeast) return atLeast;
  return regionBegin_ + static_cast<std::size_t>(next);
}

}  // namespace tarvolen
