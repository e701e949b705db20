/*
 * Covers ranking in `SettingsItemTable` and the life of a `SettingsIndex` around it. The ranking
 * tests make items straight from raw strings and search them without files or tasks. The build
 * tests queue a build with `warmUp` and run it by hand through `ManualRuntime`, so the states
 * before and after publishing can both be seen. The rest map a found entry to the language it is
 * shown in and check the process-wide instance, which must be configured before it is read.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakePreferredLanguages.h"
#include "backends/fake/ManualRuntime.h"
#include "settingsindex/SettingsIndex.h"
#include "tests/settingsindex/PlistFixture.h"

namespace tarvolen {
namespace {

struct Raw {
  std::string pane;
  std::string text;
};

// Items in the order given, one duplicate set per run of the same pane.
std::vector<SettingsIndex::Item> itemsFor(const std::vector<Raw>& raws) {
  std::vector<SettingsIndex::Item> items;
  std::unordered_set<std::string> seen;
  std::string pane;
  for (const auto& raw : raws) {
    // Strings of one pane must be adjacent in `raws`: with p, q, p the second run of p starts with
    // an empty set, and a text from the first run would be accepted again.
    if (raw.pane != pane) seen.clear();
    pane = raw.pane;
    if (auto item = SettingsIndex::makeItem(raw.text, raw.pane, raw.pane, std::nullopt, seen))
      items.push_back(std::move(*item));
  }
  return items;
}

std::vector<std::string> texts(const std::vector<SettingsEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.paneID + ": " + e.text);
  return out;
}

std::vector<std::string> search(const std::vector<SettingsIndex::Item>& items,
                                const std::string& query, std::size_t limit = 10) {
  return texts(SettingsItemTable(items).search(foldQuery(query), limit));
}

TEST(SettingsIndexSearch, StartBeatsWordStartBeatsInsideThenShorterThenIndexOrder) {
  auto items = itemsFor({{"p", "Sidedisplay arrangement"},
                         {"p", "Turn display off"},
                         {"p", "Use display"},
                         {"p", "Displays"},
                         {"p", "Set display"},
                         {"p", "Display"},
                         {"p", "Brightness"}});
  // Display and Displays start with the query, 7 characters before 8. Use display and Set display
  // tie at 11 characters and keep index order, ahead of Turn display off with 16. Sidedisplay
  // arrangement holds the query inside a word and comes last.
  EXPECT_EQ(
      search(items, "DISPLAY"),
      (std::vector<std::string>{"p: Display", "p: Displays", "p: Use display", "p: Set display",
                                "p: Turn display off", "p: Sidedisplay arrangement"}));
  // Every whole-query match ranks before any word-by-word match.
  items = itemsFor({{"p", "Off the display"}, {"p", "Display off"}});
  EXPECT_EQ(search(items, "display off"),
            (std::vector<std::string>{"p: Display off", "p: Off the display"}));
}

TEST(SettingsIndexSearch, PositionsCountCharactersNotBytes) {
  auto items = itemsFor({{"p", "Süperparlak"},
                         {"p", "Ekran parlaklığı"},
                         {"p", "Ωmega parlak ekran"},
                         {"p", "Parlaklık"},
                         {"p", "Thumbs 👍🏽 up"}});
  // Ekran parlaklığı has 16 characters and Ωmega parlak ekran 18, so the shorter comes first.
  // Süperparlak has 11 but matches inside a word and is last.
  EXPECT_EQ(search(items, "PARLAK"),
            (std::vector<std::string>{"p: Parlaklık", "p: Ekran parlaklığı",
                                      "p: Ωmega parlak ekran", "p: Süperparlak"}));
  // A byte match that ends inside a character is no match.
  EXPECT_EQ(texts(SettingsItemTable(items).search({"s", " ", "👍"}, 10)),
            std::vector<std::string>{});
  EXPECT_EQ(search(items, "s 👍🏽"), std::vector<std::string>{"p: Thumbs 👍🏽 up"});
}

TEST(SettingsIndexSearch, NumberWordsNeedATokenOrANumericPlaceholder) {
  // Each text tests one answer to "display 15": two hold the number, one has a numeric placeholder
  // that could stand for it, and two fail, since %@ is not numeric and Display brightness has
  // neither.
  auto items = itemsFor({{"p", "Turn display off after %d minutes"},
                         {"p", "Display brightness"},
                         {"p", "Show %@ on display"},
                         {"p", "Refresh display every 15 seconds"},
                         {"p", "Display 15 inch"}});
  // Whole match first, then the 15 token (+2000), then the placeholder (+2500); the others fail.
  EXPECT_EQ(search(items, "display 15"),
            (std::vector<std::string>{"p: Display 15 inch", "p: Refresh display every 15 seconds",
                                      "p: Turn display off after … minutes"}));
  // A word that occurs nowhere fails the entry.
  EXPECT_EQ(search(items, "display 15 xyz"), std::vector<std::string>{});
  // A non-breaking space does not split words.
  EXPECT_EQ(texts(SettingsItemTable(items).search(
                {"d", "i", "s", "p", "l", "a", "y", "\u00a0", "1", "5"}, 10)),
            std::vector<std::string>{});
}

TEST(SettingsIndexSearch, NumbersAloneMatchOnlyTextsHoldingThem) {
  auto items = itemsFor({{"p", "Turn display off after %d minutes"},
                         {"p", "Between %d and %d hours"},
                         {"p", "Resolution 1 × 2"},
                         {"p", "Refresh every 20 or 10 seconds"}});
  struct Case {
    const char* query;
    std::vector<std::string> found;
  };
  // A numeric placeholder does not help a query made of numbers alone, so "Between %d and %d
  // hours" is not found for "10 20". The order of the numbers is free: "20 or 10" matches "10 20".
  const Case cases[] = {
      {"10 20", {"p: Refresh every 20 or 10 seconds"}},
      {"1 2", {"p: Resolution 1 × 2"}},
      {"5 15 25", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(search(items, c.query), c.found) << c.query;
}

TEST(SettingsIndexSearch, ScoresPlaceholderNumbersAfterKnownNumbers) {
  // The placeholder entry is much shorter, yet the entry holding the number still wins.
  auto items = itemsFor({{"p", "After %d min"},
                         {"p", "After a long wait of 5 minutes or perhaps even more than that"}});
  // The texts shown have 61 and 11 characters, yet the longer comes first, so the preference for a
  // real number must outweigh that difference of 50.
  EXPECT_EQ(
      search(items, "after 5"),
      (std::vector<std::string>{"p: After a long wait of 5 minutes or perhaps even more than that",
                                "p: After … min"}));
}

TEST(SettingsIndexSearch, OneSuggestionPerPaneAndText) {
  auto items = itemsFor({{"p", "%d items"}, {"p", "%@ items"}, {"q", "%d items"}});
  // All three become items because the raw texts in p differ and q has its own set. The search
  // then merges the two of p, which both show as "… items".
  ASSERT_EQ(items.size(), 3u);
  auto found = SettingsItemTable(items).search(foldQuery("items"), 10);
  EXPECT_EQ(texts(found), (std::vector<std::string>{"p: … items", "q: … items"}));
  EXPECT_TRUE(found[0].hasOnlyNumericPlaceholders);  // the first in index order is kept
}

TEST(SettingsIndexSearch, ShortQueriesAndLimits) {
  std::vector<Raw> raws;
  for (int i = 0; i < 10; ++i) raws.push_back({"p", "Option " + std::string(i + 1, 'x')});
  raws.push_back({"p", "ab cd"});
  auto items = itemsFor(raws);
  // The text "ab cd" contains both a and ab, so these empty results come from the query's length
  // and not from a missing match.
  for (const auto* q : {"", "a", "ab"}) EXPECT_TRUE(search(items, q).empty()) << q;
  EXPECT_TRUE(search(items, "option", 0).empty());
  EXPECT_EQ(
      search(items, "option", 4),
      (std::vector<std::string>{"p: Option x", "p: Option xx", "p: Option xxx", "p: Option xxxx"}));
  EXPECT_EQ(search(items, "option").size(), 10u);
}

class SettingsIndexBuildTest : public testing::Test {
 protected:
  void SetUp() override {
    using namespace fixture;
    auto bundle = dir.path() / "General.appex";
    writePlist(bundle / "Contents" / "Info.plist", settingsInfo("com.example.general", "General"));
    writePlist(resources(bundle) / "Localizable.loctable",
               dict({{"en", dict({{"a", str("Software Update")}, {"b", str("Storage")}})},
                     {"tr", dict({{"a", str("Yazılım Güncelleme")}, {"b", str("Depolama")}})}}));
  }

  // Members are destroyed in reverse order, so the directory outlives the runtime and any build
  // still queued in it.
  fixture::TempDir dir;
  fake::ManualRuntime runtime;
  fake::FakePreferredLanguages languages{{"tr-TR"}};
};

TEST_F(SettingsIndexBuildTest, SearchesAnswerEmptyUntilTheBuildHasRun) {
  SettingsIndex index(runtime, dir.path(), languages);
  auto query = foldQuery("depo");
  // `warmUp` only queues the build. Nothing runs until the runtime is told to, so a search at this
  // point answers at once with nothing.
  index.warmUp();
  EXPECT_EQ(runtime.pendingCount("global"), 1u);
  EXPECT_TRUE(index.search(query, 4).empty());

  runtime.runUntilIdle();
  auto found = index.search(query, 4);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, "Depolama");
  EXPECT_EQ(found[0].paneName, "General");
  // The pane name is an entry of its own.
  EXPECT_EQ(index.itemCount(), 3u);

  index.warmUp();
  EXPECT_EQ(runtime.pendingCount(), 0u);
}

TEST_F(SettingsIndexBuildTest, TheFirstOfTwoBuildsIsKept) {
  SettingsIndex index(runtime, dir.path(), languages);
  index.warmUp();
  // The first build has not run yet, so a second is queued. Both read the same bundle, and their
  // results must not be added together: the count stays 3, not 6.
  index.warmUp();
  EXPECT_EQ(runtime.pendingCount("global"), 2u);
  runtime.runUntilIdle();
  EXPECT_EQ(index.itemCount(), 3u);
}

TEST_F(SettingsIndexBuildTest, AnEmptyBuildPublishesNothingAndIsRetried) {
  auto empty = dir.path() / "empty";
  std::filesystem::create_directories(empty);
  SettingsIndex index(runtime, empty, languages);
  index.warmUp();
  runtime.runUntilIdle();
  EXPECT_EQ(index.itemCount(), 0u);
  // Nothing was published, so the index still counts as unbuilt and queues a new build.
  index.warmUp();
  EXPECT_EQ(runtime.pendingCount("global"), 1u);
}

TEST_F(SettingsIndexBuildTest, ABuildOutlivingItsIndexIsHarmless) {
  {
    SettingsIndex index(runtime, dir.path(), languages);
    index.warmUp();
  }
  // The queued build runs after the index is gone, so the task must not reach back into it through
  // a plain pointer or reference.
  EXPECT_EQ(runtime.runUntilIdle(), 1);
}

// A settings program's strings as the Linux sources offer them: a translation first, then the
// English original under the same key.
class TwoLanguageSource final : public SettingsSource {
 public:
  struct String {
    std::string pane, text, key, language;
  };
  explicit TwoLanguageSource(std::vector<String> strings) : strings_(std::move(strings)) {}
  // The preferred languages are ignored: strings are offered in whatever languages they were
  // given, and choosing one to show is left to `shownEntry`.
  void enumerate(const std::vector<std::string>&, SettingsStringSink& sink) override {
    std::string pane;
    for (const auto& s : strings_) {
      // `pane` starts empty, so the first string opens a pane too, given a non-empty id. Strings
      // of one pane must be adjacent, and endPane is not called.
      if (s.pane != pane) sink.beginPane(s.pane, s.pane);
      pane = s.pane;
      sink.offer(s.text, s.pane, s.pane, std::nullopt, {"display.ui", s.key, s.language});
    }
  }

 private:
  std::vector<String> strings_;
};

TEST_F(SettingsIndexBuildTest, EntryIsShownInThePreferredLanguageTheProgramHasIt) {
  auto source = std::make_shared<TwoLanguageSource>(std::vector<TwoLanguageSource::String>{
      {"display", "Gece Işığı", "night", "tr"},
      {"display", "Night Light", "night", "en"},
      {"display", "Refresh Rate", "rate", "en"},  // no translation
      {"power", "Night Light", "night", "en"},    // the same key in another pane
      {"power", "Schedule", "plan", "de"},
      {"power", "Zamanlama", "plan", "tr"},
  });
  SettingsIndex index(runtime, SettingsIndex::Sources{source}, languages);
  index.warmUp();
  runtime.runUntilIdle();
  auto shownFor = [&](const std::string& query) {
    std::vector<std::string> shown;
    for (const auto& found : index.search(foldQuery(query), 10))
      shown.push_back(found.paneID + ": " + index.shownEntry(found).text);
    return shown;
  };
  // The query hits the English text in both panes. The display pane has a tr string under the same
  // key and shows that, while power has none, since keys are matched within a pane.
  EXPECT_EQ(shownFor("night light"),
            (std::vector<std::string>{"display: Gece Işığı", "power: Night Light"}));
  EXPECT_EQ(shownFor("gece"), std::vector<std::string>{"display: Gece Işığı"});
  EXPECT_EQ(shownFor("refresh"), std::vector<std::string>{"display: Refresh Rate"});
  EXPECT_EQ(shownFor("schedule"), std::vector<std::string>{"power: Zamanlama"});
  // An entry the index does not hold comes back unchanged. Both id and text are replaced, so
  // neither can lead to a stored one.
  SettingsEntry unknown = index.search(foldQuery("refresh"), 1).front();
  unknown.id = SettingsEntry::makeID();
  unknown.text = "Elsewhere";
  EXPECT_EQ(index.shownEntry(unknown), unknown);
}

}  // namespace
}  // namespace tarvolen

namespace tarvolen {
namespace {

TEST(SettingsIndexShared, ConfiguredOnceAndRequiredBeforeUse) {
  // EXPECT_DEATH runs its statement in a child process and matches the message. This check must
  // come before `configureShared`, as the shared index stays configured for the rest of the
  // process.
  EXPECT_DEATH(SettingsIndex::shared(), "configureShared");
  // Kept for the life of the process, like the index.
  static fake::ManualRuntime runtime;
  static fake::FakePreferredLanguages languages{{"tr-TR"}};
  auto& first = SettingsIndex::configureShared(runtime, "/nonexistent", languages);
  EXPECT_EQ(&SettingsIndex::shared(), &first);
  EXPECT_DEATH(SettingsIndex::configureShared(runtime, "/elsewhere", languages), "twice");
}

}  // namespace
}  // namespace tarvolen
