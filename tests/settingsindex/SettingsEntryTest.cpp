/*
 * Pins down how a raw interface string becomes a searchable entry and how a chosen entry becomes
 * search text. A string is judged by length, lines and letters and split at its format
 * placeholders, and `makeItem` turns it into an entry with folded text and tokens. `searchText`
 * later works from that entry and the user's query. The set passed to `makeItem` carries state
 * from call to call, so one set stands for one pane.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "settingsindex/Placeholders.h"
#include "settingsindex/SettingsEntry.h"
#include "settingsindex/SettingsIndex.h"

namespace tarvolen {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(IsSearchable, LengthLinesAndLetters) {
  struct Case {
    std::string text;
    bool searchable;
  };
  // Three letters are the least that passes, and digits and placeholders do not count: "ab 12345"
  // has two letters and fails, while "a%db%dc" has a, b and c and passes.
  const Case cases[] = {
      {"OK", false},
      {"abc", true},
      {"Wi‑", false},  // two letters
      {repeat("a", 160), true},
      {repeat("a", 161), false},
      // Characters, not bytes or code points, are counted.
      {repeat("e\u0301", 160), true},
      {repeat("e\u0301", 161), false},
      {"Line one\nline two", false},
      {"Windows\r\nDoors", false},
      {"%@ %@", false},
      {"%d of %d", false},
      {"a%db%dc", true},
      {"ab 12345", false},
      {"Çağ", true},
      {"100%%", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSearchable(c.text), c.searchable) << c.text;
}

TEST(SplitPlaceholders, SegmentsAndNumericFlag) {
  struct Case {
    std::string text;
    std::vector<std::string> segments;
    bool allNumeric;
  };
  // Segments number one more than the placeholders, so a placeholder at either end leaves an empty
  // string there: "%d%d" gives three. Text without placeholders counts as all numeric, while %.2f
  // does not count as numeric.
  const Case cases[] = {
      {"Turn display off after %d minutes", {"Turn display off after ", " minutes"}, true},
      {"%@ Settings", {"", " Settings"}, false},
      {"100%%", {"100%"}, true},
      {"Show %1$@ in %2$@", {"Show ", " in ", ""}, false},
      {"%d%d", {"", "", ""}, true},
      {"%lld items, %02x id, %lu left", {"", " items, ", " id, ", " left"}, true},
      {"%ld of %.2f", {"", " of ", ""}, false},
      {"Ağ %@ “%%” açık", {"Ağ ", " “%” açık"}, false},
      // A percent sign before a word is no space-flagged conversion.
      {"Charge to 100% and stop", {"Charge to 100% and stop"}, true},
      {"50% off, 20% of %d", {"50% off, 20% of ", ""}, true},
      {"Level % d", {"Level ", ""}, true},
      // "%%" is one percent sign even where a conversion letter follows it.
      {"100%%d", {"100%d"}, true},
  };
  for (const auto& c : cases) {
    auto split = splitPlaceholders(c.text);
    EXPECT_EQ(split.segments, c.segments) << c.text;
    EXPECT_EQ(split.allNumeric, c.allNumeric) << c.text;
  }
}

TEST(MakeItem, BuildsEntryFoldedTextAndTokens) {
  std::unordered_set<std::string> seen;
  auto item = SettingsIndex::makeItem("Turn Display off after %d minutes", "pane", "Battery",
                                      std::nullopt, seen);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->entry.paneID, "pane");
  EXPECT_EQ(item->entry.paneName, "Battery");
  EXPECT_EQ(item->entry.text, "Turn Display off after … minutes");
  EXPECT_EQ(item->entry.segments,
            (std::vector<std::string>{"Turn Display off after ", " minutes"}));
  EXPECT_TRUE(item->entry.hasOnlyNumericPlaceholders);
  // The placeholder counts as the single character …: 22 characters up to "after", a space, the …,
  // a space and 7 for "minutes" make 32.
  EXPECT_EQ(item->folded.characterCount(), 32u);
  EXPECT_EQ(item->tokens, (std::set<std::string>{"turn", "display", "off", "after", "minutes"}));

  auto plain = SettingsIndex::makeItem("Use 24-hour time", "pane", "Clock", "Button", seen);
  ASSERT_TRUE(plain);
  // With no placeholder the flag is false, although `splitPlaceholders` reports such text as all
  // numeric.
  EXPECT_FALSE(plain->entry.hasOnlyNumericPlaceholders);
  EXPECT_EQ(plain->entry.revealButton, "Button");
  EXPECT_EQ(plain->tokens, (std::set<std::string>{"use", "24", "hour", "time"}));
}

TEST(MakeItem, DropsUnsearchableTextsAndRepeatsWithinAPane) {
  std::unordered_set<std::string> pane;
  EXPECT_FALSE(SettingsIndex::makeItem("OK", "p", "P", std::nullopt, pane));
  // This call stores the raw text in `pane`, so the next one gives nothing even though its button
  // differs.
  EXPECT_TRUE(SettingsIndex::makeItem("Night Shift", "p", "P", "Shortcuts", pane));
  EXPECT_FALSE(SettingsIndex::makeItem("Night Shift", "p", "P", std::nullopt, pane));
  // Raw texts are compared, so texts that differ only in their placeholders both make items.
  EXPECT_TRUE(SettingsIndex::makeItem("%d items", "p", "P", std::nullopt, pane));
  EXPECT_TRUE(SettingsIndex::makeItem("%@ items", "p", "P", std::nullopt, pane));

  std::unordered_set<std::string> otherPane;
  EXPECT_TRUE(SettingsIndex::makeItem("Night Shift", "q", "Q", std::nullopt, otherPane));
}

SettingsEntry entryFor(const std::string& raw) {
  std::unordered_set<std::string> seen;
  // value() throws when no item is made, so `raw` must be searchable. The fresh set keeps calls
  // independent.
  return SettingsIndex::makeItem(raw, "pane", "Pane", std::nullopt, seen).value().entry;
}

TEST(SearchText, FillsNumbersOrPicksTheLongestSegment) {
  struct Case {
    std::string raw;
    std::string query;
    std::string expected;
  };
  // Numbers from the query fill numeric placeholders in order and spare ones are ignored: 5, 10
  // and 20 on two placeholders use 5 and 10. Otherwise the longest segment wins, measured after
  // trimming: "Use " and " for " both come to 3 characters, so the first is taken.
  const Case cases[] = {
      {"Night Shift", "night 15", "Night Shift"},
      {"Turn display off after %d minutes", "display 15", "Turn display off after 15 minutes"},
      {"Turn display off after %d minutes", "display", "Turn display off after"},
      {"Turn display off after %d minutes", "display ١٥", "Turn display off after ١٥ minutes"},
      {"Between %d and %d hours", "between 5 10 20", "Between 5 and 10 hours"},
      // One number for two placeholders is not enough to fill them in.
      {"Between %d and %d hours", "between 5", "Between"},
      {"Show %1$@ in %2$@", "show 3 4", "Show"},
      {"Use %@ for %@", "use", "Use"},  // a tie goes to the earlier segment
      {"“%@” will be deleted.", "deleted", "will be deleted"},
      {"Up to %d%% battery", "battery 80", "Up to 80% battery"},
      // The longest piece is punctuation alone: the longest piece with something to find.
      {"Dim: %@ ------ %@", "dim", "Dim"},
      {"Wi-Fi %@ «»—»«»—", "wi-fi", "Wi-Fi"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(entryFor(c.raw).searchText(c.query), c.expected) << c.raw << " / " << c.query;
}

TEST(SettingsEntry, RandomVersionFourIdsAndAFullHash) {
  auto a = SettingsEntry::makeID();
  auto b = SettingsEntry::makeID();
  EXPECT_NE(a, b);
  for (const auto& id : {a, b}) {
    // The high four bits of byte 6 hold the version, and the top two bits of byte 8 the variant,
    // binary 10.
    EXPECT_EQ(id[6] >> 4, 4);
    EXPECT_EQ(id[8] >> 6, 2);
  }

  SettingsEntry base{a, "pane", "Pane", "A … b", {"A ", " b"}, true, "Button"};
  // One copy per field, each changed in that field alone, so an equality or hash that skips a
  // field fails here. A new field needs another copy.
  std::vector<SettingsEntry> changed(7, base);
  changed[0].id = b;
  changed[1].paneID = "other";
  changed[2].paneName = "Other";
  changed[3].text = "A … c";
  changed[4].segments = {"A ", " c"};
  changed[5].hasOnlyNumericPlaceholders = false;
  changed[6].revealButton.reset();
  std::hash<SettingsEntry> hash;
  EXPECT_EQ(hash(base), hash(SettingsEntry(base)));
  for (const auto& other : changed) {
    EXPECT_NE(other, base);
    EXPECT_NE(hash(other), hash(base));
  }
}

}  // namespace
}  // namespace tarvolen
