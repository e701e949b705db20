/*
 * Checks the counter text of a find bar and the state of its buttons and spinner for a given
 * query, hit counts and scan state. counterText yields the string, and FindBarModel::make yields
 * the whole bar state with that string in it. Both take their wording from the localization object
 * passed in, which hands back the Turkish source text unless its table holds a translation.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeLocalization.h"
#include "panel/FindBarModel.h"

namespace tarvolen {
namespace {

FindBarInput input(std::string query, std::size_t matches, std::size_t offscreen,
                   std::optional<std::size_t> current, bool scanning) {
  return FindBarInput{std::move(query), matches, offscreen, current, scanning};
}

TEST(FindBarModelTest, CounterText) {
  fake::FakeLocalization localization;
  struct Case {
    const char* name;
    FindBarInput input;
    std::string expected;
  };
  // The current hit is zero-based and shown one-based, so index 2 of 17 reads 3/17, and no current
  // hit reads as the first. The trimmed query needs two user-perceived characters: e plus U+0301
  // is two code points but one character, so its counter stays empty.
  const Case cases[] = {
      {"one letter", input("a", 5, 0, 0, false), ""},
      {"two letters in spaces", input("  ab \n", 5, 0, 0, false), "1/5"},
      {"no current hit", input("ab", 5, 0, std::nullopt, false), "1/5"},
      {"some hidden", input("abc", 3, 2, 2, false), "3/3 · 2 görünmüyor"},
      {"while scanning with hits", input("abc", 17, 0, 2, true), "3/17"},
      {"no hits, scanning", input("abc", 0, 0, std::nullopt, true), ""},
      {"no hits, done", input("abc", 0, 0, std::nullopt, false), "Sonuç yok"},
      {"two user-perceived characters", input("e\u0301e\u0301", 1, 0, 0, false), "1/1"},
      {"one user-perceived character", input("e\u0301", 1, 0, 0, false), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(counterText(c.input, localization), c.expected) << c.name;
}

TEST(FindBarModelTest, TranslationsMayReorderTheArguments) {
  fake::FakeLocalization localization;
  // The source format is the lookup key. Numbered placeholders choose arguments by position, so
  // %1$@ is the counter 3/17 and %2$lld the 4 hidden hits, whatever their order.
  localization.table["%@ · %lld görünmüyor"] = "%2$lld hidden · %1$@";
  localization.table["Sonuç yok"] = "No results";
  EXPECT_EQ(counterText(input("abc", 17, 4, 2, false), localization), "4 hidden · 3/17");
  EXPECT_EQ(counterText(input("abc", 0, 0, std::nullopt, false), localization), "No results");
}

TEST(FindBarModelTest, ButtonsAndSpinner) {
  fake::FakeLocalization localization;
  auto empty = FindBarModel::make(input("abc", 0, 0, std::nullopt, true), localization);
  EXPECT_EQ(empty, (FindBarModel{"", true, false, FindBarModel::ButtonStyle::tertiary}));
  auto done = FindBarModel::make(input("abc", 0, 0, std::nullopt, false), localization);
  EXPECT_EQ(done, (FindBarModel{"Sonuç yok", false, false, FindBarModel::ButtonStyle::tertiary}));
  auto hits = FindBarModel::make(input("abc", 2, 0, 1, false), localization);
  EXPECT_EQ(hits, (FindBarModel{"2/2", false, true, FindBarModel::ButtonStyle::secondary}));
}

}  // namespace
}  // namespace tarvolen
