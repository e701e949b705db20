/*
 * Checks the small text readers on string literals, without files or a fixture: labels cleaned for
 * display, strings taken from interface and keybinding XML, desktop entries, and the language list
 * taken from environment variables. Lists are compared as whole vectors, so the order of results
 * is part of what is checked, as are the strings left out.
 */
#include <gtest/gtest.h>

#include <map>

#include "backends/linux/BuilderStrings.h"
#include "backends/linux/DesktopEntry.h"
#include "backends/linux/EnvironmentLanguages.h"

namespace tarvolen::linux_backend {
namespace {

// A single underscore marks a mnemonic and is dropped, while a doubled one stands for a real
// underscore: "snake__case_" becomes "snake_case". Text that fails to parse as markup keeps its
// "&" and "<".
TEST(DisplayedText, MnemonicsAndMarkupTakenOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"_Night Light", "Night Light"},
      {"Cursor si_ze:", "Cursor size:"},
      {"snake__case_", "snake_case"},
      {"<b>Color &amp; Temperature</b>", "Color & Temperature"},
      {"Fonts &amp; _Themes", "Fonts & Themes"},
      // Not valid markup: shown as written.
      {"Save & Quit", "Save & Quit"},
      {"a < b", "a < b"},
      {"", ""},
  };
  for (const auto& [label, shown] : cases) EXPECT_EQ(displayedText(label), shown) << label;
}

// "yes", "TRUE" and "1" all count as translatable. Tooltips, accessible names and empty labels are
// skipped. The input breaks off inside the last label, which is lost, but the strings read before
// the break are kept.
TEST(BuilderStrings, TranslatableLabelsTitlesAndSubtitlesInOrder) {
  auto strings = readBuilderStrings(R"(<interface><object class="X">
      <property name="title" translatable="yes" context="ctx">Title</property>
      <property name="label" translatable="no">Untranslated</property>
      <property name="subtitle" translatable="TRUE">Sub</property>
      <property name="tooltip-text" translatable="yes">Tip</property>
      <accessibility><property name="label" translatable="yes">Hidden</property></accessibility>
      <property name="label" translatable="1">Label &amp; more</property>
      <property name="label" translatable="yes"></property>
      <property name="label" translatable="yes">Cut <b>short)");
  EXPECT_EQ(strings,
            (std::vector<BuilderString>{{"ctx", "Title"}, {"", "Sub"}, {"", "Label & more"}}));
}

// The list's own name is the section title and comes first. An entry's name is not shown; its
// description is, with msgctxt as the context, and an empty description gives nothing.
TEST(BuilderStrings, KeybindingSectionTitleThenDescriptions) {
  auto strings = readKeybindingStrings(R"(<KeyListEntries name="Sound">
      <KeyListEntry name="mute" description="Volume mute"/>
      <KeyListEntry name="s" description="Search" msgctxt="keybinding">Search</KeyListEntry>
      <KeyListEntry name="empty" description=""/>
    </KeyListEntries>)");
  EXPECT_EQ(strings, (std::vector<BuilderString>{
                         {"", "Sound"}, {"", "Volume mute"}, {"keybinding", "Search"}}));
}

// A request for tr-TR accepts both Name[tr] and Keywords[tr_TR], and the language is reported as
// the file spells it. The closing semicolon of the keywords is dropped.
TEST(DesktopEntry, TranslationFirstThenTheOriginal) {
  auto entry = readDesktopEntry(
      "[Desktop Entry]\nName=Displays\nName[tr]=Ekranlar\nComment=Monitors\n"
      "Keywords=Screen;\nKeywords[tr_TR]=Ekran;\nExec=gnome-control-center display %U\n",
      {"tr-TR", "en"});
  ASSERT_TRUE(entry);
  // %U is a placeholder for the URLs a launcher passes, so it is no part of the command.
  EXPECT_EQ(entry->command, (std::vector<std::string>{"gnome-control-center", "display"}));
  EXPECT_EQ(entry->name, (DesktopEntryText{"Name", "Ekranlar", "tr"}));
  EXPECT_EQ(entry->texts, (std::vector<DesktopEntryText>{{"Name", "Ekranlar", "tr"},
                                                         {"Name", "Displays", "en"},
                                                         {"Comment", "Monitors", "en"},
                                                         {"Keywords", "Ekran", "tr_TR"},
                                                         {"Keywords", "Screen", "en"}}));
  // In turn: empty input, no Exec, no Name, an unclosed quote in Exec, and text that is no key
  // file.
  for (const char* unusable :
       {"", "[Desktop Entry]\nName=No command\n", "[Desktop Entry]\nExec=x\n",
        "[Desktop Entry]\nName=A\nExec=\"open\n", "not a key file"})
    EXPECT_FALSE(readDesktopEntry(unusable, {"tr"})) << unusable;
}

// LC_ALL beats LC_MESSAGES, which beats LANG, and LANGUAGE goes before them unless the locale is
// C. Encoding and modifier are cut, so "de_AT@euro" becomes "de-AT". Empty list parts and repeats
// are dropped: "::en_GB:" with LANG en_GB.UTF-8 gives en-GB once, then en.
TEST(EnvironmentLanguages, LanguageListThenLocaleThenEnglish) {
  using Environment = std::map<std::string, std::string>;
  struct Case {
    Environment environment;
    std::vector<std::string> languages;
  };
  const Case cases[] = {
      {{}, {"en"}},
      {{{"LANG", "tr_TR.UTF-8"}}, {"tr-TR", "en"}},
      {{{"LANGUAGE", "tr:de_DE"}, {"LANG", "C.UTF-8"}}, {"tr", "de-DE", "en"}},
      // gettext reads no LANGUAGE under the C locale.
      {{{"LANGUAGE", "tr"}, {"LANG", "C"}}, {"en"}},
      {{{"LC_ALL", "de_AT@euro"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "tr_TR"}}, {"de-AT", "en"}},
      {{{"LC_MESSAGES", "fr_FR"}, {"LANG", "tr_TR"}}, {"fr-FR", "en"}},
      {{{"LANGUAGE", "::en_GB:"}, {"LANG", "en_GB.UTF-8"}}, {"en-GB", "en"}},
  };
  for (const auto& c : cases) {
    // The lookup behaves like getenv, with null for an unset variable. The pointers it returns
    // point into the case's map, which outlives the reader.
    EnvironmentLanguages languages([&](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(languages.preferredLanguages(), c.languages) << testing::PrintToString(c.environment);
  }
}

}  // namespace
}  // namespace tarvolen::linux_backend
