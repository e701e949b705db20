#include <gtest/gtest.h>

#include "backends/fake/FakeLocalization.h"
#include "panel/FindBarModel.h"

namespace tarvolen {
namespace {

TEST(FindBarModelTest, CounterText) {
  fake::FakeLocalization localization;
  struct Case {
    const char* name;
    FindBarInput input;
    std::string expected;
  };
  const Case cases[] = {
      {"one letter", {"a", 5, 0, 0, false}, ""},
      {"two letters in spaces", {"  ab \n", 5, 0, 0, false}, "1/5"},
      {"no current hit", {"ab", 5, 0, std::nullopt, false}, "1/5"},
      {"some hidden", {"abc", 3, 2, 2, false}, "3/3 · 2 görünmüyor"},
      {"while scanning with hits", {"abc", 17, 0, 2, true}, "3/17"},
      {"no hits, scanning", {"abc", 0, 0, std::nullopt, true}, ""},
      {"no hits, done", {"abc", 0, 0, std::nullopt, false}, "Sonuç yok"},
      {"two user-perceived characters",
       {"e\xCC\x81"
        "e\xCC\x81",
        1, 0, 0, false},
       "1/1"},
      {"one user-perceived character", {"e\xCC\x81", 1, 0, 0, false}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(counterText(c.input, localization), c.expected) << c.name;
}

TEST(FindBarModelTest, TranslationsMayReorderTheArguments) {
  fake::FakeLocalization localization;
  localization.table["%@ · %lld görünmüyor"] = "%2$lld hidden · %1$@";
  localization.table["Sonuç yok"] = "No results";
  EXPECT_EQ(counterText({"abc", 17, 4, 2, false}, localization), "4 hidden · 3/17");
  EXPECT_EQ(counterText({"abc", 0, 0, std::nullopt, false}, localization), "No results");
}

TEST(FindBarModelTest, ButtonsAndSpinner) {
  fake::FakeLocalization localization;
  auto empty = FindBarModel::make({"abc", 0, 0, std::nullopt, true}, localization);
  EXPECT_EQ(empty, (FindBarModel{"", true, false, FindBarModel::ButtonStyle::tertiary}));
  auto done = FindBarModel::make({"abc", 0, 0, std::nullopt, false}, localization);
  EXPECT_EQ(done, (FindBarModel{"Sonuç yok", false, false, FindBarModel::ButtonStyle::tertiary}));
  auto hits = FindBarModel::make({"abc", 2, 0, 1, false}, localization);
  EXPECT_EQ(hits, (FindBarModel{"2/2", false, true, FindBarModel::ButtonStyle::secondary}));
}

}  // namespace
}  // namespace tarvolen
