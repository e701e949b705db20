#include "text/Folding.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "text/CharacterScanner.h"

namespace tarvolen {
namespace {

// --- ICU folding of one character -------------------------------------------------------------

// Runs an ICU call that writes UTF-16 into a buffer, growing the buffer when ICU asks for more.
template <typename Call>
std::u16string callIcu(std::size_t guess, Call&& call) {
  std::u16string out(std::max<std::size_t>(guess, 4), u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = call(out.data(), static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return {};
}

std::u16string toUtf16(std::string_view utf8) {
  return callIcu(utf8.size(), [&](UChar* dest, int32_t capacity, UErrorCode* status) {
    int32_t length = 0;
    u_strFromUTF8(dest, capacity, &length, utf8.data(), static_cast<int32_t>(utf8.size()), status);
    return length;
  });
}

std::string toUtf8(const std::u16string& utf16) {
  std::string out(utf16.size() * 3, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
              static_cast<int32_t>(utf16.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::u16string normalize(const UNormalizer2* form, const std::u16string& s) {
  if (!form) return s;
  return callIcu(s.size() * 2, [&](UChar* dest, int32_t capacity, UErrorCode* status) {
    return unorm2_normalize(form, s.data(), static_cast<int32_t>(s.size()), dest, capacity, status);
  });
}

std::u16string withoutNonspacingMarks(const std::u16string& s) {
  std::u16string out;
  out.reserve(s.size());
  int32_t i = 0;
  const auto length = static_cast<int32_t>(s.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U16_NEXT(s.data(), i, length, c);
    if (u_charType(c) != U_NON_SPACING_MARK) out.append(s, start, i - start);
  }
  return out;
}

// The end of the first character of a UTF-8 string, by the same rules as every text.
std::size_t firstCharacterEnd(std::string_view s) {
  return s.empty() ? 0 : CharacterScanner(s).next(0);
}

std::string foldWithIcu(std::string_view character) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return std::string(character);
  const std::u16string source = toUtf16(character);

  // Diacritics off the compatibility decomposition (which also folds width), then Turkish case
  // folding; folding can bring back marks, so decompose and strip once more before recomposing.
  std::u16string s = withoutNonspacingMarks(normalize(nfkd, source));
  s = callIcu(s.size() + 4, [&](UChar* dest, int32_t capacity, UErrorCode* st) {
    return u_strFoldCase(dest, capacity, s.data(), static_cast<int32_t>(s.size()),
                         U_FOLD_CASE_EXCLUDE_SPECIAL_I, st);
  });
  s = normalize(nfc, withoutNonspacingMarks(normalize(nfkd, s)));
  // Turkish folding maps a dotted capital I under a diacritic (Ì, Ï, …) to a dotless i; the dotted
  // and dotless i are one letter here, as they are for the plain I.
  std::replace(s.begin(), s.end(), u'\u0131', u'i');
  if (std::string folded = toUtf8(s);
      !folded.empty() && firstCharacterEnd(folded) == folded.size()) {
    return folded;
  }

  const std::u16string lower = callIcu(source.size() + 4, [&](UChar* dest, int32_t capacity,
                                                              UErrorCode* st) {
    return u_strToLower(dest, capacity, source.data(), static_cast<int32_t>(source.size()), "", st);
  });
  const std::string lower8 = toUtf8(lower);
  std::string folded = toUtf8(normalize(
      nfc, lower8.empty() ? source : toUtf16(lower8.substr(0, firstCharacterEnd(lower8)))));
  return folded.empty() ? std::string(character) : folded;
}

// --- Fast paths and the per-thread cache -----------------------------------------------------

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using FoldCache = std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>>;

// Folded forms of every character that is not settled by the byte rules, per thread so that no lock
// is taken; bounded, since screen text is outside input.
constexpr std::size_t maximumCachedCharacters = 1 << 16;
// Longer characters (long runs of marks) are rare and folded each time they come.
constexpr std::size_t maximumCachedLength = 32;

const std::string& cachedFold(std::string_view character) {
  thread_local FoldCache cache;
  if (auto it = cache.find(character); it != cache.end()) return it->second;
  if (cache.size() >= maximumCachedCharacters) cache.clear();
  return cache.emplace(std::string(character), foldWithIcu(character)).first->second;
}

// The Turkish letters, settled without ICU.
std::string_view turkishLetter(char32_t c) {
  switch (c) {
    case U'ı':
    case U'İ':
      return "i";
    case U'ş':
    case U'Ş':
      return "s";
    case U'ğ':
    case U'Ğ':
      return "g";
    case U'ü':
    case U'Ü':
      return "u";
    case U'ö':
    case U'Ö':
      return "o";
    case U'ç':
    case U'Ç':
      return "c";
    default:
      return {};
  }
}

bool isWellFormed(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const DecodedCodePoint c = decodeUtf8(s, i);
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

char asciiLower(unsigned char b) { return static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b); }

// Folded characters of one code point, the bulk of non-ASCII text, in a small direct-mapped table
// per thread (zero-initialised, so code point 0, which never comes here, marks a free entry);
// results too long for an entry go to the general cache.
struct CodePointFold {
  char32_t codePoint;
  std::uint8_t length;
  char bytes[11];
};

void appendCodePointFold(char32_t c, std::string_view character, std::string& out) {
  thread_local CodePointFold table[4096];
  CodePointFold& entry = table[c & 4095];
  if (entry.codePoint == c) {
    out.append(entry.bytes, entry.length);
    return;
  }
  std::string_view folded = turkishLetter(c);
  if (folded.empty()) folded = cachedFold(character);
  if (folded.size() <= sizeof entry.bytes) {
    entry.codePoint = c;
    entry.length = static_cast<std::uint8_t>(folded.size());
    std::copy(folded.begin(), folded.end(), entry.bytes);
  }
  out.append(folded);
}

// Appends the folded form of one character; the one rule behind foldCharacter and every search.
void appendFolded(std::string_view c, std::string& out) {
  if (c.size() == 1) {
    // A plain ASCII character, or a malformed byte, which folds to itself.
    out.push_back(asciiLower(static_cast<unsigned char>(c[0])));
    return;
  }
  if (c.empty()) return;
  const DecodedCodePoint first = decodeUtf8(c, 0);
  if (first.valid && first.length == c.size()) {
    appendCodePointFold(first.codePoint, c, out);
  } else if (c == "\r\n" || !isWellFormed(c)) {
    out.append(c);
  } else {
    out.append(c.size() <= maximumCachedLength ? cachedFold(c) : foldWithIcu(c));
  }
}

// Eight bytes at a time: whether all are ASCII other than a carriage return, and their lower case.
constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

std::uint64_t load8(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

bool isPlainAscii(std::uint64_t w) {
  const std::uint64_t cr = w ^ (ones * '\r');
  return !(w & highs) && !((cr - ones) & ~cr & highs);
}

std::uint64_t lowerAscii(std::uint64_t w) {
  const std::uint64_t atLeastA = w + ones * (0x80 - 'A');
  const std::uint64_t aboveZ = w + ones * (0x7F - 'Z');
  return w | (((atLeastA & ~aboveZ) & highs) >> 2);
}

bool lowerEightAscii(const unsigned char* in, char* out) {
  const std::uint64_t w = load8(in);
  if (!isPlainAscii(w)) return false;
  const std::uint64_t lower = lowerAscii(w);
  std::memcpy(out, &lower, 8);
  return true;
}

// Bytes after which no cluster rule can continue a letter (a code point of class Other): ASCII,
// leads of Latin up to U+02FF, Greek and Cyrillic letters (U+0380 to U+047F) and CJK ideographs
// (U+4000 to U+9FFF), and bytes that cannot start well-formed UTF-8, which stand alone.
constexpr std::array<bool, 256> startsFresh = [] {
  std::array<bool, 256> fresh{};
  for (int b = 0; b < 256; ++b) {
    fresh[b] = b < 0xC2 || (b >= 0xC2 && b <= 0xCB) || (b >= 0xCE && b <= 0xD1) ||
               (b >= 0xE4 && b <= 0xE9) || b >= 0xF5;
  }
  return fresh;
}();

// The length of the code point at `s` if it is a character on its own without asking the scanner:
// Latin, Greek, Cyrillic, Armenian or Hebrew (U+0080 to U+05FF) or a CJK ideograph (U+4000 to
// U+9FFF), none of which a rule joins to what follows, before a byte that starts afresh; else 0.
std::size_t plainLetterLength(const unsigned char* s, std::size_t left) {
  std::size_t length = 0;
  if (s[0] >= 0xC2 && s[0] <= 0xD7 && left >= 2 && (s[1] & 0xC0) == 0x80) {
    length = 2;
  } else if (s[0] >= 0xE4 && s[0] <= 0xE9 && left >= 3 && (s[1] & 0xC0) == 0x80 &&
             (s[2] & 0xC0) == 0x80) {
    length = 3;
  }
  return length != 0 && (left == length || startsFresh[s[length]]) ? length : 0;
}

// Builds `out` from `text`, reusing its buffers.
void foldTextInto(std::string_view text, FoldedText& out) {
  out.foldedStarts.clear();
  out.textStarts.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // One byte per character while that lasts: no positions to keep, and `folded` is written in
  // place.
  out.folded.resize(n);
  char* folded = out.folded.data();
  CharacterScanner scanner(text);
  std::size_t i = 0;
  while (i < n) {
    // The byte after a block must not extend the block's last character.
    if (i + 9 <= n && startsFresh[s[i + 8]] && lowerEightAscii(s + i, folded + i)) {
      i += 8;
      continue;
    }
    if (s[i] < 0x80 && (i + 1 == n || (s[i + 1] < 0x80 ? s[i] != '\r' || s[i + 1] != '\n'
                                                       : startsFresh[s[i + 1]]))) {
      folded[i] = asciiLower(s[i]);
      ++i;
      continue;
    }
    // A character of one byte (a malformed byte among them) folds like ASCII.
    if (scanner.next(i) == i + 1) {
      folded[i] = asciiLower(s[i]);
      ++i;
      continue;
    }
    break;
  }
  if (i == n) return;
  out.folded.resize(i);
  out.folded.reserve(n + n / 2);
  // From here on each side keeps positions once it has a character longer than one byte; Turkish
  // text, for one, needs them only on the text's side.
  std::size_t k = i;
  // Once wide, a side is sized for the whole text and written by character index.
  std::size_t* textStarts = nullptr;
  std::size_t* foldedStarts = nullptr;
  auto widen = [&](std::vector<std::size_t>& starts) {
    starts.resize(n + 1);
    for (std::size_t j = 0; j < k; ++j) starts[j] = j;
    return starts.data();
  };
  while (i < n) {
    if (s[i] < 0x80) {
      // A run of ASCII other than carriage returns is one character per byte, up to its last byte,
      // which a following mark could extend.
      std::size_t run = i;
      while (run + 8 <= n && isPlainAscii(load8(s + run))) run += 8;
      while (run < n && s[run] < 0x80 && s[run] != '\r') ++run;
      if (run < n && !startsFresh[s[run]]) --run;
      if (run > i) {
        const std::size_t foldedAt = out.folded.size();
        out.folded.append(text.data() + i, run - i);
        auto* f = reinterpret_cast<unsigned char*>(out.folded.data() + foldedAt);
        std::size_t j = 0;
        for (; j + 8 <= run - i; j += 8) {
          const std::uint64_t lower = lowerAscii(load8(f + j));
          std::memcpy(f + j, &lower, 8);
        }
        for (; j < run - i; ++j) f[j] = static_cast<unsigned char>(asciiLower(f[j]));
        if (textStarts) {
          for (std::size_t m = 0; m < run - i; ++m) textStarts[k + m] = i + m;
        }
        if (foldedStarts) {
          for (std::size_t m = 0; m < run - i; ++m) foldedStarts[k + m] = foldedAt + m;
        }
        k += run - i;
        i = run;
        continue;
      }
    }
    const std::size_t foldedBefore = out.folded.size();
    std::size_t end = i + 1;
    if (s[i] < 0x80 && (i + 1 == n || (s[i + 1] < 0x80 && (s[i] != '\r' || s[i + 1] != '\n')))) {
      out.folded.push_back(asciiLower(s[i]));
    } else if (const std::size_t length = plainLetterLength(s + i, n - i); length != 0) {
      end = i + length;
      const DecodedCodePoint c = decodeUtf8(text, i);
      appendCodePointFold(c.codePoint, text.substr(i, length), out.folded);
      if (!textStarts) textStarts = widen(out.textStarts);
      if (!foldedStarts && out.folded.size() != foldedBefore + 1) {
        foldedStarts = widen(out.foldedStarts);
      }
    } else {
      end = scanner.next(i);
      if (end == i + 1) {
        out.folded.push_back(asciiLower(s[i]));
      } else if (scanner.codePoint() != 0) {
        appendCodePointFold(scanner.codePoint(), text.substr(i, end - i), out.folded);
      } else {
        appendFolded(text.substr(i, end - i), out.folded);
      }
      if (!textStarts && end != i + 1) textStarts = widen(out.textStarts);
      if (!foldedStarts && out.folded.size() != foldedBefore + 1) {
        foldedStarts = widen(out.foldedStarts);
      }
    }
    if (textStarts) textStarts[k] = i;
    if (foldedStarts) foldedStarts[k] = foldedBefore;
    ++k;
    i = end;
  }
  if (textStarts) {
    textStarts[k] = n;
    out.textStarts.resize(k + 1);
  }
  if (foldedStarts) {
    foldedStarts[k] = out.folded.size();
    out.foldedStarts.resize(k + 1);
  }
}

}  // namespace

std::string foldCharacter(std::string_view character) {
  std::string out;
  appendFolded(character, out);
  return out;
}

FoldedQuery foldQuery(std::string_view text) {
  std::size_t first = text.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size();) {
    const DecodedCodePoint c = decodeUtf8(text, i);
    if (!c.valid || !u_isUWhiteSpace(static_cast<UChar32>(c.codePoint))) {
      first = std::min(first, i);
      last = i + c.length;
    }
    i += c.length;
  }
  FoldedQuery folded;
  if (first >= last) return folded;
  const std::string_view trimmed = text.substr(first, last - first);
  CharacterScanner scanner(trimmed);
  for (std::size_t i = 0; i < trimmed.size();) {
    const std::size_t end = scanner.next(i);
    folded.push_back(foldCharacter(trimmed.substr(i, end - i)));
    i = end;
  }
  return folded;
}

FoldedText foldText(std::string_view text) {
  FoldedText folded;
  foldTextInto(text, folded);
  return folded;
}

std::vector<TextRange> findOccurrences(const FoldedQuery& query, const FoldedText& text,
                                       std::size_t limit) {
  std::vector<TextRange> found;
  const std::size_t d = query.size();
  const std::size_t n = text.characterCount();
  if (d == 0 || limit == 0 || n < d) return found;
  const char* folded = text.folded.data();
  const std::size_t size = text.folded.size();

  char head[2] = {};
  std::size_t length = 0;
  for (const std::string& c : query) {
    for (std::size_t j = 0; length + j < 2 && j < c.size(); ++j) head[length + j] = c[j];
    length += c.size();
  }
  if (length == 0 || length > size) return found;

  // Candidates are found on the folded bytes alone, which is all a pass usually reads, by the
  // query's first two bytes together (one is too common a letter to keep the branch predictable).
  std::uint16_t wanted;
  std::memcpy(&wanted, head, 2);
  auto nextHead = [&](std::size_t from) {
    if (length == 1) {
      const void* hit = from < size ? std::memchr(folded + from, head[0], size - from) : nullptr;
      return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - folded) : size;
    }
    for (std::size_t b = from; b + length <= size; ++b) {
      std::uint16_t bytes;
      std::memcpy(&bytes, folded + b, 2);
      if (bytes == wanted) return b;
    }
    return size;
  };
  std::size_t b = nextHead(0);
  if (b == size) return found;

  // The query's bytes from a candidate on, character by character; most candidates fail at once.
  auto bytesMatch = [&](std::size_t at) {
    for (const std::string& c : query) {
      if (c.size() == 1 ? folded[at] != c[0] : std::memcmp(folded + at, c.data(), c.size()) != 0) {
        return false;
      }
      at += c.size();
    }
    return true;
  };
  auto textStart = [&](std::size_t k) { return text.textStarts.empty() ? k : text.textStarts[k]; };

  if (text.foldedStarts.empty()) {
    // Folded character k is folded byte k.
    if (length != d) return found;
    while (b < size && found.size() < limit) {
      if (bytesMatch(b)) {
        found.push_back({textStart(b), textStart(b + d)});
        b = nextHead(b + d);
      } else {
        b = nextHead(b + 1);
      }
    }
    return found;
  }

  const std::vector<std::size_t>& starts = text.foldedStarts;
  std::size_t character = 0;
  while (b < size && found.size() < limit) {
    if (!bytesMatch(b)) {
      b = nextHead(b + 1);
      continue;
    }
    // A byte match counts only where the text's characters line up with the query's one for one.
    // Forward, not a binary search: the positions are read in memory order.
    while (starts[character] < b) ++character;
    bool aligned = starts[character] == b && character + d <= n;
    for (std::size_t j = 0, at = b; aligned && j < d; ++j) {
      at += query[j].size();
      aligned = starts[character + j + 1] == at;
    }
    if (!aligned) {
      b = nextHead(b + 1);
      continue;
    }
    found.push_back({textStart(character), textStart(character + d)});
    character += d;
    b = nextHead(starts[character]);
  }
  return found;
}

std::vector<TextRange> findOccurrences(const FoldedQuery& query, std::string_view text,
                                       std::size_t limit) {
  if (query.empty() || limit == 0 || text.size() < query.size()) return {};
  // Reused from text to text; a very long one does not keep its buffers for the thread's life.
  thread_local FoldedText scratch;
  foldTextInto(text, scratch);
  std::vector<TextRange> found = findOccurrences(query, scratch, limit);
  if (text.size() > (std::size_t{1} << 20)) scratch = FoldedText{};
  return found;
}

std::vector<TextRange> characterRanges(std::string_view text) {
  std::vector<TextRange> ranges;
  CharacterScanner scanner(text);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = scanner.next(i);
    ranges.push_back({i, end});
    i = end;
  }
  return ranges;
}

std::size_t utf16Length(std::string_view text, std::size_t byteOffset) {
  const std::size_t limit = std::min(byteOffset, text.size());
  std::size_t units = 0;
  for (std::size_t i = 0; i < limit;) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++units;
      ++i;
      continue;
    }
    const DecodedCodePoint c = decodeUtf8(text, i);
    units += c.codePoint >= 0x10000 ? 2 : 1;
    i += c.length;
  }
  return units;
}

}  // namespace tarvolen
