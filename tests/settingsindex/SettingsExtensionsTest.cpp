/*
 * Checks the path from extension bundles on disk to the strings offered to a sink. The user's
 * languages become an ordered key list, the first key that holds a dictionary picks a table's
 * localisation, and the walk passes the strings of a bundle between a begin and an end call.
 * Fixtures write real property lists, some damaged on purpose, and `RecordingSink` turns the calls
 * into lines whose order is compared as well. `buildItems` then runs over the same tree to show
 * which strings survive as items.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "backends/fake/FakePreferredLanguages.h"
#include "settingsindex/SettingsExtensions.h"
#include "settingsindex/SettingsIndex.h"
#include "settingsindex/StringTable.h"
#include "tests/settingsindex/PlistFixture.h"

namespace tarvolen {
namespace {

using namespace fixture;
using Keys = std::vector<std::string>;

TEST(PreferredLocalizationKeys, LanguageRegionThenLanguageThenEnglishAndBase) {
  struct Case {
    std::vector<std::string> languages;
    Keys keys;
  };
  // At most two subtags are used, so zh-Hans-CN loses its region, and empty subtags are skipped,
  // as in pt--BR-. The closing en and Base are added without looking for repeats, hence en twice
  // after en-US.
  const Case cases[] = {
      {{"tr-TR", "en-US"}, {"tr_TR", "tr", "en_US", "en", "en", "Base"}},
      {{"zh-Hans-CN"}, {"zh_Hans", "zh", "en", "Base"}},
      {{"de"}, {"de", "en", "Base"}},
      {{"pt--BR-"}, {"pt_BR", "pt", "en", "Base"}},
      {{}, {"en", "Base"}},
  };
  for (const auto& c : cases) {
    fake::FakePreferredLanguages languages(c.languages);
    EXPECT_EQ(preferredLocalizationKeys(languages), c.keys) << testing::PrintToString(c.languages);
  }
}

class StringTableTest : public testing::Test {
 protected:
  fs::path write(plist_t root, bool binary = true) {
    auto file = dir.path() / ("t" + std::to_string(++count) + ".loctable");
    // `writePlist` frees `root`, so a tree passed here must not be used again.
    writePlist(file, root, binary);
    return file;
  }
  TempDir dir;
  int count = 0;
  const Keys turkish = {"tr_TR", "tr", "en", "Base"};
};

TEST_F(StringTableTest, PicksTheFirstKeyHoldingADictionary) {
  struct Case {
    const char* name;
    plist_t root;
    bool binary;
    std::optional<StringTable> expected;
  };
  // Lookup stops at the first key whose value is a dictionary, even an empty one: the empty tr
  // table gives an empty result and not the en strings. A tr that is a string is passed over, and
  // en is used.
  Case cases[] = {
      {"only Base", dict({{"Base", dict({{"k", str("base")}})}}), true,
       StringTable{{{"k", "base"}}}},
      {"tr before en", dict({{"en", dict({{"k", str("en")}})}, {"tr", dict({{"k", str("tr")}})}}),
       true, StringTable{{{"k", "tr"}}}},
      {"only en", dict({{"en", dict({{"k", str("en")}})}}), false, StringTable{{{"k", "en"}}}},
      {"tr is no dictionary", dict({{"tr", str("oops")}, {"en", dict({{"k", str("en")}})}}), true,
       StringTable{{{"k", "en"}}}},
      {"plural rules and numbers dropped",
       dict({{"tr", dict({{"a", str("Bir")},
                          {"n", dict({{"NSStringFormatSpecTypeKey", str("NSStringPluralRuleType")},
                                      {"one", str("%d öğe")}})},
                          {"i", plist_new_uint(3)},
                          {"b", str("İki")}})}}),
       true, StringTable{{{"a", "Bir"}, {"b", "İki"}}}},
      {"empty localisation", dict({{"tr", plist_new_dict()}, {"en", dict({{"k", str("en")}})}}),
       true, StringTable{}},
      {"no key matches", dict({{"fr", dict({{"k", str("fr")}})}}), true, std::nullopt},
      {"root is an array", plist_new_array(), true, std::nullopt},
  };
  for (auto& c : cases) {
    auto file = write(c.root, c.binary);
    EXPECT_EQ(loadStringTable(file, turkish), c.expected) << c.name;
  }
}

TEST_F(StringTableTest, UnreadableOrBrokenFilesGiveNone) {
  EXPECT_EQ(loadStringTable(dir.path() / "missing.loctable", turkish), std::nullopt);
  EXPECT_EQ(loadStringTable(dir.path(), turkish), std::nullopt);  // a directory
  const std::string broken[] = {"", "not a property list", "bplist00\x01\x02\x03",
                                "<?xml version=\"1.0\"?><plist><dict><key>tr</key>"};
  for (const auto& bytes : broken) {
    auto file = dir.path() / "broken.loctable";
    writeBytes(file, bytes);
    EXPECT_EQ(loadStringTable(file, turkish), std::nullopt) << bytes;
  }
}

TEST_F(StringTableTest, AStringWithAnEmbeddedNulIsReadWhole) {
  // Non-ASCII strings are stored as UTF-16; a damaged one may hold U+0000.
  auto file = write(dict({{"tr", dict({{"k", str("Gizli Değer")}})}}));
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The pattern is a space and D as big-endian UTF-16 units. The explicit length 4 is needed
  // because a plain literal would end at its first NUL.
  auto at = bytes.find(std::string("\0 \0D", 4));
  ASSERT_NE(at, std::string::npos);
  // Offset 1 is the low byte of the space, so clearing it makes that unit U+0000 and leaves the
  // file's length and offsets unchanged.
  bytes[at + 1] = '\0';
  writeBytes(file, bytes);
  // Twelve bytes: 5 for Gizli, the NUL, and 6 for Değer, whose ğ takes two in UTF-8. The length
  // keeps the literal from being cut at the NUL.
  EXPECT_EQ(loadStringTable(file, turkish),
            (StringTable{{{"k", std::string("Gizli\0Değer", 12)}}}));
}

TEST_F(StringTableTest, AKeyWithAnEmbeddedNulIsCutThere) {
  struct Case {
    const char* name;
    std::string key;       // as written
    std::string damaged;   // the bytes of the key that become U+0000
    std::string expected;  // the key read back
  };
  const Case cases[] = {
      {"ASCII key", "Gizli Anahtar", "i A", "Gizli"},
      // Stored as UTF-16: the byte after a NUL high byte is the character.
      {"UTF-16 key", "Değer Adı", std::string("\0 \0A", 4), "Değer"},
  };
  for (const auto& c : cases) {
    auto file = write(dict({{"tr", dict({{c.key, str("değer")}, {"b", str("ikinci")}})}}));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto at = bytes.find(c.damaged);
    ASSERT_NE(at, std::string::npos) << c.name;
    // The space sits at offset 1 in both patterns, as the byte after i in ASCII and as the low
    // byte of its UTF-16 unit, so one line damages either key.
    bytes[at + 1] = '\0';
    writeBytes(file, bytes);
    auto table = loadStringTable(file, turkish);
    ASSERT_TRUE(table) << c.name;
    EXPECT_EQ(table->entries, (StringTable{{{c.expected, "değer"}, {"b", "ikinci"}}}.entries))
        << c.name;
  }
}

TEST_F(StringTableTest, NoCorruptionOfATableStopsTheProcess) {
  // Every byte changed at random, 3,000 times; whatever comes back, the reader returns.
  auto file = write(dict({{"tr", dict({{"Başlık", str("Gece Işığı")}, {"k", str("Ekran")}})},
                          {"en", dict({{"k", str("Display")}})}}));
  std::ifstream in(file, std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // The fixed seed repeats the same damage from run to run with a given standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(14);
  std::uniform_int_distribution<std::size_t> at(0, original.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::size_t read = 0;
  for (int i = 0; i < 3000; ++i) {
    auto bytes = original;
    // One byte of a fresh copy changes per round. Every third round writes zero, 1,000 in all, and
    // the others a random value that can equal the old one.
    bytes[at(rng)] = static_cast<char>(i % 3 == 0 ? 0 : byte(rng));
    read += parseStringTable(bytes, turkish).has_value();
  }
  EXPECT_GT(read, 0u);  // most single-byte damage leaves a readable table
}

// Records the sink's calls as lines.
class RecordingSink final : public SettingsStringSink {
 public:
  void beginPane(const std::string& id, const std::string& name) override {
    calls.push_back("begin " + id + " " + name);
  }
  void offer(const std::string& text, const std::string& id, const std::string& name,
             const std::optional<std::string>& reveal, const SettingsOrigin&) override {
    // A dash stands for no button. The origin is left out, so these tests do not check it.
    calls.push_back(text + " | " + id + " | " + name + " | " + reveal.value_or("-"));
  }
  void endPane(const std::string& id, const std::string& name, const SettingsOrigin&) override {
    calls.push_back("end " + id + " " + name);
  }
  std::vector<std::string> calls;
};

// Panes of every kind the walk must tell apart, with Turkish and English localisations.
class ExtensionTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    auto root = dir.path();
    auto display = root / "Display.appex";
    writePlist(display / "Contents" / "Info.plist", settingsInfo("com.example.display", "Display"));
    auto res = resources(display);
    writePlist(res / "InfoPlist.loctable",
               dict({{"en", dict({{"CFBundleDisplayName", str("Displays")}})},
                     {"tr", dict({{"CFBundleDisplayName", str("Ekranlar")}})}}));
    // The entry under "Keyboard Shortcuts…" gives the button title that strings of the shortcut
    // table carry, so its tr value turns up as their last column.
    writePlist(res / "Localizable.loctable",
               dict({{"en", dict({{"Keyboard Shortcuts…", str("Keyboard Shortcuts…")},
                                  {"night", str("Night Shift")}})},
                     {"tr", dict({{"Keyboard Shortcuts…", str("Klavye Kısayolları…")},
                                  {"night", str("Gece Vardiyası")},
                                  {"title", str("Ekranlar")}})}}));
    // Having tr alone lets the English test check that such a table adds nothing. "Gece Vardiyası"
    // repeats a string of Localizable to test duplicates.
    writePlist(
        res / "DefaultShortcutsTable.loctable",
        dict({{"tr", dict({{"mc", str("Görev Denetimi")}, {"ns", str("Gece Vardiyası")}})}}));
    // Written as XML and holding Base alone, so it covers the other format and the last fallback
    // key.
    writePlist(res / "Extra.loctable", dict({{"Base", dict({{"x", str("Yalnızca Base")}})}}),
               false);
    // An unreadable table must not end the walk: Localizable is still offered after it.
    writeBytes(res / "Broken.loctable", "garbage");
    writePlist(res / "Notes.plist", dict({{"tr", dict({{"x", str("Okunmaz")}})}}));

    // Named after the information list; the shortcut table has no button title to carry.
    auto sound = root / "Sound.appex";
    writePlist(sound / "Contents" / "Info.plist", settingsInfo("com.example.sound", "Sound"));
    // This table lacks CFBundleDisplayName, so the pane keeps the name from Info.plist. Its string
    // X is not offered either.
    writePlist(resources(sound) / "InfoPlist.loctable",
               dict({{"tr", dict({{"Other", str("X")}})}}));
    writePlist(resources(sound) / "DefaultShortcutsTable.loctable",
               dict({{"tr", dict({{"a", str("Ses Kısayolu")}})}}));

    // Named after its identifier; without resources it offers only its name.
    writePlist(root / "Bare.appex" / "Contents" / "Info.plist", settingsInfo("com.example.bare"));

    // Each of these bundles gets a readable string, so one that is walked by mistake shows up as
    // an extra line in the recorded calls.
    auto skipped = [&](const std::string& name, plist_t info) {
      writePlist(root / name / "Contents" / "Info.plist", info);
      writePlist(resources(root / name) / "Localizable.loctable",
                 dict({{"tr", dict({{"x", str("Görünmemeli " + name)}})}}));
    };
    // In order: another extension point, no attributes, no identifier, the wrong file extension, a
    // bare name without an extension, and a list whose root is an array.
    skipped("Other.appex", settingsInfo("com.example.other", "Other", "com.example.point"));
    skipped("NoAttributes.appex", dict({{"CFBundleIdentifier", str("com.example.noattr")}}));
    skipped("NoIdentifier.appex", settingsInfo("", "Kimliksiz"));
    skipped("Application.app", settingsInfo("com.example.app", "App"));
    skipped("appex", settingsInfo("com.example.noext", "NoExt"));
    skipped("InfoArray.appex", plist_new_array());
    writeBytes(root / "BrokenInfo.appex" / "Contents" / "Info.plist", "bplist00garbage");
    writeBytes(root / "Loose.appex", "a file, not a bundle");
  }

  TempDir dir;
};

TEST_F(ExtensionTreeTest, OffersEveryTableStringPaneByPane) {
  RecordingSink sink;
  enumerateSettingsStrings(dir.path(), {"tr_TR", "tr", "en", "Base"}, sink);
  // Bundles and tables come in name order, and InfoPlist supplies the pane name without being
  // offered. The walk itself does not drop repeats: "Gece Vardiyası" appears twice, with a button
  // from the shortcut table and without one from Localizable.
  const std::vector<std::string> expected = {
      "begin com.example.bare com.example.bare",
      "end com.example.bare com.example.bare",
      "begin com.example.display Ekranlar",
      "Görev Denetimi | com.example.display | Ekranlar | Klavye Kısayolları…",
      "Gece Vardiyası | com.example.display | Ekranlar | Klavye Kısayolları…",
      "Yalnızca Base | com.example.display | Ekranlar | -",
      "Klavye Kısayolları… | com.example.display | Ekranlar | -",
      "Gece Vardiyası | com.example.display | Ekranlar | -",
      "Ekranlar | com.example.display | Ekranlar | -",
      "end com.example.display Ekranlar",
      "begin com.example.sound Sound",
      "Ses Kısayolu | com.example.sound | Sound | -",
      "end com.example.sound Sound",
  };
  EXPECT_EQ(sink.calls, expected);
}

TEST_F(ExtensionTreeTest, BuildKeepsTheFirstOfEachTextPerPane) {
  std::vector<std::string> built;
  // A pane's name becomes an item after its table strings, which is why Sound follows Ses
  // Kısayolu, and a pane without tables still yields one item.
  for (const auto& item : SettingsIndex::buildItems(dir.path(), {"tr", "en", "Base"}))
    built.push_back(item.entry.paneID + " " + item.entry.text + " | " +
                    item.entry.revealButton.value_or("-"));
  // The repeated string keeps the shortcut table's button; the pane name is already a table string.
  const std::vector<std::string> expected = {
      "com.example.bare com.example.bare | -",
      "com.example.display Görev Denetimi | Klavye Kısayolları…",
      "com.example.display Gece Vardiyası | Klavye Kısayolları…",
      "com.example.display Yalnızca Base | -",
      "com.example.display Klavye Kısayolları… | -",
      "com.example.display Ekranlar | -",
      "com.example.sound Ses Kısayolu | -",
      "com.example.sound Sound | -",
  };
  EXPECT_EQ(built, expected);
}

TEST_F(ExtensionTreeTest, EnglishLocalisationAndMissingDirectory) {
  RecordingSink sink;
  enumerateSettingsStrings(dir.path(), {"en", "Base"}, sink);
  EXPECT_NE(std::find(sink.calls.begin(), sink.calls.end(), "begin com.example.display Displays"),
            sink.calls.end());
  // A table without an English localisation contributes nothing.
  for (const auto& call : sink.calls) EXPECT_EQ(call.find("Görev"), std::string::npos) << call;

  // A missing directory must produce no calls, not even a begin, and must not throw.
  RecordingSink none;
  enumerateSettingsStrings(dir.path() / "absent", {"en"}, none);
  EXPECT_TRUE(none.calls.empty());
}

}  // namespace
}  // namespace tarvolen
