#include "text/CharacterScanner.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <array>
#include <atomic>

namespace tarvolen {
namespace {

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

// Grapheme cluster break classes of the Basic Multilingual Plane, looked up once: the scanner asks
// for one or two per non-ASCII character.
int32_t clusterBreak(char32_t c) {
  static const std::array<std::uint8_t, 0x10000> basicPlane = [] {
    std::array<std::uint8_t, 0x10000> table{};
    for (UChar32 u = 0; u < 0x10000; ++u) {
      table[static_cast<std::size_t>(u)] =
          static_cast<std::uint8_t>(u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK));
    }
    return table;
  }();
  if (c < 0x10000) return basicPlane[c];
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// Whether a character that so far is one code point of class `first` certainly ends before a code
// point of class `next`. False where a multi-code-point rule could apply; ICU decides those.
bool endsBefore(int32_t first, int32_t next) {
  if (next == U_GCB_EXTEND || next == U_GCB_ZWJ || next == U_GCB_SPACING_MARK) return false;
  switch (first) {
    case U_GCB_OTHER:
    case U_GCB_EXTEND:
    case U_GCB_SPACING_MARK:
      return true;
    case U_GCB_L:
      return next != U_GCB_L && next != U_GCB_V && next != U_GCB_LV && next != U_GCB_LVT;
    case U_GCB_V:
    case U_GCB_LV:
      return next != U_GCB_V && next != U_GCB_T;
    case U_GCB_T:
    case U_GCB_LVT:
      return next != U_GCB_T;
    default:
      return false;
  }
}

}  // namespace

// Characters of one code point are settled here from the break classes of that code point and the
// next; the rest (regional indicators, prepended marks, emoji and combining sequences) go to ICU.
std::size_t CharacterScanner::nextSlow(std::size_t begin) {
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t n = text_.size();
  codePoint_ = 0;
  if (s[begin] < 0x80) {
    if (s[begin] < 0x20 || s[begin] == 0x7F) return begin + 1;
    const DecodedCodePoint following = decodeUtf8(text_, begin + 1);
    if (following.valid && !endsBefore(U_GCB_OTHER, clusterBreak(following.codePoint))) {
      return nextWithIcu(begin);
    }
    return begin + 1;
  }
  const DecodedCodePoint first = decodeUtf8(text_, begin);
  if (!first.valid) return begin + 1;
  const std::size_t end = begin + first.length;
  codePoint_ = first.codePoint;
  if (end == n) return n;
  const int32_t firstBreak = clusterBreak(first.codePoint);
  if (firstBreak == U_GCB_CONTROL) return end;
  const DecodedCodePoint following = decodeUtf8(text_, end);
  if (!following.valid) return end;
  if (endsBefore(firstBreak, following.codePoint < 0x80 ? int32_t{U_GCB_OTHER}
                                                        : clusterBreak(following.codePoint))) {
    return end;
  }
  const std::size_t icuEnd = nextWithIcu(begin);
  if (icuEnd != end) codePoint_ = 0;
  return icuEnd;
}

std::size_t CharacterScanner::nextWithIcu(std::size_t begin) {
  ThreadCharacterIterator& it = threadIterator();
  const std::size_t fallback = begin + decodeUtf8(text_, begin).length;
  if (!it.iterator) return fallback;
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
      return fallback;
    }
    regionTicket_ = nextTicket.fetch_add(1, std::memory_order_relaxed);
    it.ticket = regionTicket_;
    regionBegin_ = begin;
    regionEnd_ = end;
  }
  const int32_t next = ubrk_following(it.iterator, static_cast<int32_t>(begin - regionBegin_));
  if (next == UBRK_DONE || regionBegin_ + static_cast<std::size_t>(next) <= begin) return fallback;
  return regionBegin_ + static_cast<std::size_t>(next);
}

}  // namespace tarvolen
