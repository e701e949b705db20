/*
 * Ranks settings entries against a folded query by giving each hit a score, the lowest being best.
 * The constructor lays the folded texts into one buffer, and a scan of it yields the leftmost
 * match in each item. Ranking scans once for the whole query, then once per non-number word for
 * the items still unmatched, and finally sorts, drops duplicates and cuts to the limit. Bytes are
 * compared directly, so queries must be folded the same way as the items.
 */
#include "settingsindex/SettingsItemTable.h"

#include <string.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "settingsindex/CharacterClass.h"

namespace tarvolen {
namespace {

// Added to the text's length in characters: a 12-character text scores -988 when matched at its
// start, -488 after a space, 12 elsewhere, 2012 by its words and 2512 when a number is left to a
// placeholder.
constexpr long prefixBonus = -1000;
constexpr long wordStartBonus = -500;
constexpr long wordMatchPenalty = 2000;
constexpr long placeholderNumberPenalty = 2500;

struct Word {
  FoldedQuery characters;
  std::string text;
  bool isNumber = true;
};

// Only U+0020 separates words; a non-breaking space belongs to its word.
std::vector<Word> splitWords(const FoldedQuery& query) {
  std::vector<Word> words;
  Word word;
  // Outer or repeated spaces add no empty word, and the reset after the move also puts isNumber
  // back to true.
  auto finish = [&] {
    if (!word.characters.empty()) words.push_back(std::move(word));
    word = Word{};
  };
  for (const auto& c : query) {
    if (c == " ") {
      finish();
      continue;
    }
    word.characters.push_back(c);
    word.text += c;
    if (!isNumberCharacter(c)) word.isNumber = false;
  }
  finish();
  return words;
}

}  // namespace

SettingsItemTable::SettingsItemTable(std::vector<SettingsItem> items) : items_(std::move(items)) {
  starts_.reserve(items_.size() + 1);
  multiByte_.reserve(items_.size());
  for (const auto& item : items_) {
    // Taken before the text is appended: "ab" and "c" give the bytes ab NUL c NUL and the starts 0
    // and 3, then 5 from the push after the loop.
    starts_.push_back(static_cast<std::uint32_t>(joined_.size()));
    joined_ += item.folded.folded;
    joined_ += '\0';
    multiByte_.push_back(!item.folded.foldedStarts.empty());
  }
  // The end offset lets starts_[item + 1] be read for the last item too.
  starts_.push_back(static_cast<std::uint32_t>(joined_.size()));
}

void SettingsItemTable::findLeftmost(const FoldedQuery& query,
                                     std::vector<std::int32_t>& positions) const {
  positions.assign(items_.size(), -1);
  std::string needle;
  // Byte offset of each query character, then the end: a one-byte character followed by a two-byte
  // one gives 0, 1, 3.
  std::vector<std::size_t> needleStarts{0};
  for (const auto& c : query) {
    needle += c;
    needleStarts.push_back(needle.size());
  }
  if (needle.empty()) return;
  std::string_view all(joined_);
  // Hits come in ascending order, so this index only moves forward.
  std::size_t item = 0;
  for (std::size_t at = 0; at < all.size();) {
    // memmem is several times faster than a first-byte scan on frequent letters.
    const void* hit = memmem(all.data() + at, all.size() - at, needle.data(), needle.size());
    if (hit == nullptr) break;
    auto p = static_cast<std::size_t>(static_cast<const char*>(hit) - all.data());
    while (starts_[item + 1] <= p) ++item;
    std::size_t local = p - starts_[item];
    std::size_t next = starts_[item + 1];
    // A slot is one byte longer than its text, so a match must end below the slot's size: in
    // "abc", slot 4, "bc" ends at 3 and fits.
    if (local + needle.size() >= next - starts_[item]) {
      at = next;  // runs into the separator
      continue;
    }
    // A byte match counts only where the item's characters line up with the query's one for one.
    std::size_t character = local;
    bool aligned = true;
    if (multiByte_[item]) {
      // The hit must begin on a character start with enough characters left after it; only then is
      // each boundary compared with the query's.
      const auto& s = items_[item].folded.foldedStarts;
      auto it = std::lower_bound(s.begin(), s.end(), local);
      character = static_cast<std::size_t>(it - s.begin());
      aligned = it != s.end() && *it == local && character + query.size() < s.size();
      for (std::size_t j = 1; aligned && j <= query.size(); ++j)
        aligned = s[character + j] - local == needleStarts[j];
    } else {
      // With one byte per character, local already is the character position, and a query with a
      // longer character cannot line up.
      aligned = needle.size() == query.size();
    }
    if (aligned) {
      positions[item] = static_cast<std::int32_t>(character);
      at = next;
    } else {
      // Moves on by one byte, not by the needle's length, so that an overlapping match is still
      // found.
      at = p + 1;
    }
  }
}

std::vector<SettingsEntry> SettingsItemTable::search(const FoldedQuery& query,
                                                     std::size_t limit) const {
  std::vector<SettingsEntry> result;
  for (auto i : rank(query, limit)) result.push_back(items_[i].entry);
  return result;
}

std::vector<std::size_t> SettingsItemTable::rank(const FoldedQuery& query,
                                                 std::size_t limit) const {
  if (query.size() < minimumQueryLength || limit == 0 || items_.empty()) return {};

  struct Hit {
    long score;
    std::size_t item;
  };
  std::vector<Hit> hits;
  std::vector<std::int32_t> whole;
  findLeftmost(query, whole);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (whole[i] < 0) continue;
    const auto& folded = items_[i].folded;
    long score = static_cast<long>(folded.characterCount());
    auto p = static_cast<std::size_t>(whole[i]);
    if (p == 0) {
      score += prefixBonus;
    } else if (foldedCharacter(folded, p - 1) == " ") {
      score += wordStartBonus;
    }
    hits.push_back({score, i});
  }

  // Word by word, for the items the whole query missed. These score above every whole match, so
  // appending them keeps equal scores in index order.
  auto words = splitWords(query);
  if (words.size() >= 2) {
    std::vector<std::uint8_t> passes(items_.size());
    // Items the whole query already hit are left out, so none is scored twice.
    for (std::size_t i = 0; i < items_.size(); ++i) passes[i] = whole[i] < 0;
    // Numbers alone say nothing about a text: they must then all be its own words.
    bool onlyNumbers =
        std::all_of(words.begin(), words.end(), [](const Word& w) { return w.isNumber; });
    std::vector<std::int32_t> found;
    for (const auto& word : words) {
      if (word.isNumber) continue;
      findLeftmost(word.characters, found);
      // A word may stand anywhere, even inside a longer one, and in any order.
      for (std::size_t i = 0; i < items_.size(); ++i) passes[i] &= found[i] >= 0;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!passes[i]) continue;
      const auto& item = items_[i];
      bool numbersKnown = true;
      bool ok = true;
      for (const auto& word : words) {
        // A number must equal a whole token, so "5" does not match "15".
        if (!word.isNumber || item.tokens.contains(word.text)) continue;
        // The number may stand where the entry has a placeholder.
        numbersKnown = false;
        ok = item.entry.hasOnlyNumericPlaceholders && !onlyNumbers;
        if (!ok) break;
      }
      if (!ok) continue;
      long length = static_cast<long>(item.folded.characterCount());
      hits.push_back({length + (numbersKnown ? wordMatchPenalty : placeholderNumberPenalty), i});
    }
  }

  std::stable_sort(hits.begin(), hits.end(),
                   [](const Hit& a, const Hit& b) { return a.score < b.score; });
  std::vector<std::size_t> result;
  std::unordered_set<std::string> kept;
  for (const auto& hit : hits) {
    if (result.size() >= limit) break;
    const auto& entry = items_[hit.item].entry;
    // Hits arrive best first, so the best-scored copy of a pane and text stays, and the dropped
    // ones do not use up the limit.
    if (kept.insert(entry.paneID + "|" + entry.text).second) result.push_back(hit.item);
  }
  return result;
}

}  // namespace tarvolen
