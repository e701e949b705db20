/*
 * Gives a settings entry its random identifier, its hash and the string to look for once its pane
 * is open. That string is the whole text when there is no placeholder, the text with the query's
 * numbers filled in when they suffice, and otherwise the longest useful fixed piece, with the
 * pane's name as the last resort.
 */
#include "settingsindex/SettingsEntry.h"

#include <optional>
#include <random>

#include "settingsindex/CharacterClass.h"
#include "text/Folding.h"

namespace tarvolen {
namespace {

void combine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

SettingsEntry::ID SettingsEntry::makeID() {
  // One generator per thread: builds may run on several pool threads at once.
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(),
                       device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  ID id{};
  // Two 64-bit draws fill the 16 bytes, low byte first; the version and variant bits must be set
  // afterwards, since the loop writes every byte.
  for (std::size_t i = 0; i < id.size(); i += 8) {
    auto bits = generator();
    for (std::size_t j = 0; j < 8; ++j) id[i + j] = static_cast<std::uint8_t>(bits >> (8 * j));
  }
  id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);  // version 4
  id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return id;
}

std::string SettingsEntry::searchText(std::string_view query) const {
  if (segments.size() <= 1) return text;

  auto numbers = numberRuns(query);
  std::size_t placeholders = segments.size() - 1;
  // Numbers are used in the order typed and surplus ones are ignored: with the segments "Wait "
  // and " minutes", the query "wait 5 minutes" gives "Wait 5 minutes".
  if (hasOnlyNumericPlaceholders && numbers.size() >= placeholders) {
    std::string result = segments[0];
    for (std::size_t i = 0; i < placeholders; ++i) {
      result += numbers[i];
      result += segments[i + 1];
    }
    return result;
  }

  // Without the numbers to fill in, the longest fixed piece is the best thing to look for; a piece
  // of punctuation alone finds nothing.
  std::optional<std::size_t> best;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (trimmed(segments[i], TrimSet::whitespaceNewlinesAndPunctuation).empty()) continue;
    auto length = characterRanges(trimmed(segments[i], TrimSet::whitespace)).size();
    // Strictly longer, so the first of equal pieces wins: of "Use " and " for calls", 3 and 9
    // characters once trimmed, the second is taken.
    if (!best || length > bestLength) {
      best = i;
      bestLength = length;
    }
  }
  if (!best) return paneName;
  return std::string(trimmed(segments[*best], TrimSet::whitespaceNewlinesAndPunctuation));
}

std::size_t SettingsEntry::hash() const {
  std::size_t seed = 0;
  std::hash<std::string> hashString;
  for (auto byte : id) combine(seed, byte);
  combine(seed, hashString(paneID));
  combine(seed, hashString(paneName));
  combine(seed, hashString(text));
  combine(seed, segments.size());
  for (const auto& segment : segments) combine(seed, hashString(segment));
  combine(seed, hasOnlyNumericPlaceholders);
  // Presence goes in before the title, so that no button and a button with an empty title feed
  // different values.
  combine(seed, revealButton.has_value());
  if (revealButton) combine(seed, hashString(*revealButton));
  return seed;
}

}  // namespace tarvolen
