/*
 * Runs GnomeSettingsSource over a small GNOME Settings installation built in a temporary
 * directory. SetUp writes desktop entries into a user and a system data directory, a keybinding
 * file, an ELF executable with two GResource sections and a Turkish catalog, then points the
 * layout at them. suggest() builds items from that layout, ranks a query and flattens each hit to
 * one line, so a test compares text, language, reveal button and origin together. The message
 * locale has to be set before the first translation, which the suite setup does.
 */
#include <gtest/gtest.h>

#include "backends/linux/GnomeSettingsSource.h"
#include "settingsindex/SettingsIndex.h"
#include "tests/settingsindex/linux/SettingsFixture.h"

namespace tarvolen {
namespace {

using namespace fixture;
using linux_backend::GnomeSettingsLayout;
using linux_backend::GnomeSettingsSource;

// compileCatalog names the .mo file after this and layout.domain hands it to the source, so both
// sides must use the same value or no Turkish text is found.
constexpr const char* domain = "tarvolen-fixture-gnome";

// The second label is escaped twice. Parsing the XML turns it into "<b>Color &amp;
// Temperature</b>", which is the message key, and reading that as markup gives the shown "Color &
// Temperature". The remaining properties pair strings that must be indexed with ones that must
// not.
const char* nightLightPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <template class="CcNightLightPage" parent="AdwBin">
    <child><object class="GtkLabel">
      <property name="label" translatable="yes">_Night Light</property>
      <property name="tooltip-text" translatable="yes">Makes the screen warmer</property>
      <accessibility><property name="label" translatable="yes">Enable</property></accessibility>
    </object></child>
    <child><object class="AdwActionRow">
      <property name="title" translatable="yes" context="night light">Schedule</property>
      <property name="subtitle" translatable="yes">&lt;b&gt;Color &amp;amp; Temperature&lt;/b&gt;</property>
      <property name="name">Not translatable at all</property>
    </object></child>
  </template>
</interface>
)";

// One entry has no msgctxt and is looked up by its description alone; the other has to be looked
// up with its context, or its Turkish text is not found.
const char* systemKeys = R"(<?xml version="1.0" encoding="UTF-8"?>
<KeyListEntries group="system" schema="org.gnome.settings-daemon.plugins.media-keys" name="System">
  <KeyListEntry name="screensaver" description="Lock screen"/>
  <KeyListEntry name="search" description="Search" msgctxt="keybinding">Search</KeyListEntry>
</KeyListEntries>
)";

// "Schedule" stands here with and without a context, so a lookup that drops the context would give
// "Program" instead of "Zamanlama". The last message occurs in none of the fixture's interface
// files: it is the label expected as the reveal button of shortcuts. The tooltip and the color
// label have no translation here.
const char* turkish = R"(
msgid "_Night Light"
msgstr "_Gece Işığı"

msgctxt "night light"
msgid "Schedule"
msgstr "Zamanlama"

msgid "Schedule"
msgstr "Program"

msgid "Enable"
msgstr "Etkinleştir"

msgid "Lock screen"
msgstr "Ekranı kilitle"

msgctxt "keybinding"
msgid "Search"
msgstr "Arama yap"

msgid "View and Customize Shortcuts"
msgstr "Kısayolları Gör ve Özelleştir"
)";

// The caller's extra lines go directly into the same group, so they need their own newlines and
// must not start another group before their keys.
std::string desktopEntry(const std::string& pane, const std::string& extra) {
  return "[Desktop Entry]\nType=Application\nExec=gnome-control-center " + pane + "\n" + extra;
}

// gtest makes a new object for each TEST_F, so every test gets its own directory and may overwrite
// files in it.
class GnomeSettingsSourceTest : public testing::Test {
 protected:
  // Runs once, before the suite's first test, because LANGUAGE and the locale belong to the whole
  // process and not to one fixture object.
  static void SetUpTestSuite() { useTurkishMessages(); }

  void SetUp() override {
    auto system = dir.path() / "system";
    auto user = dir.path() / "user";
    // The keywords "Night" and "Gece" are near misses: "night light" and "gece ışığı" must still
    // return the page's label alone.
    writeText(system / "applications" / "gnome-display-panel.desktop",
              desktopEntry("display",
                           "Name=Displays\nName[tr]=Ekranlar\nComment=Choose monitors\n"
                           "Comment[tr]=Ekranları seçin\nKeywords=Screen;Night;\n"
                           "Keywords[tr]=Ekran;Gece;\n"));
    writeText(system / "applications" / "gnome-keyboard-panel.desktop",
              desktopEntry("keyboard", "Name=Keyboard\nName[tr]=Klavye\n"));
    // Shadowed by the user's entry of the same name.
    writeText(system / "applications" / "gnome-sound-panel.desktop",
              desktopEntry("sound", "Name=Old Sound\n"));
    writeText(user / "applications" / "gnome-sound-panel.desktop",
              desktopEntry("sound", "Name=Sound Settings\n"));
    // Neither a pane entry nor a usable one.
    writeText(system / "applications" / "gnome-terminal.desktop",
              desktopEntry("terminal", "Name=Terminal Window\n"));
    writeText(system / "applications" / "gnome-broken-panel.desktop",
              "[Desktop Entry]\nName=Broken Pane\n");
    writeText(system / "gnome-control-center" / "keybindings" / "01-system.xml", systemKeys);

    // The same page is packed twice, under display and under common. Tests expect one hit for each
    // of its labels, in the display pane, so the copy in the common section must add nothing.
    auto display = compileResources(dir.path() / "display", "org/gnome/control-center/display",
                                    {{"cc-night-light-page.ui", nightLightPage}});
    auto common = compileResources(dir.path() / "common", "org/gnome/control-center/common",
                                   {{"cc-common.ui", nightLightPage}});
    writeElf(executable(), {{".gresource.cc_display", display}, {".gresource.cc_common", common}});
    compileCatalog(dir.path() / "locale", "tr", domain, turkish);

    // The user's directory comes first, and that order is what lets its gnome-sound-panel.desktop
    // win over the system's.
    layout.dataDirectories = {user, system};
    layout.executable = executable();
    layout.domain = domain;
    layout.localeDirectory = dir.path() / "locale";
  }

  fs::path executable() const { return dir.path() / "bin" / "gnome-control-center"; }

  // "pane | text | language | reveal button | table | key" for each suggestion.
  std::vector<std::string> suggest(const std::string& query,
                                   const std::vector<std::string>& languages = {"tr-TR", "en"}) {
    // Source and table are built anew on each call, so files changed after SetUp are read again.
    SettingsIndex::Sources sources{std::make_shared<GnomeSettingsSource>(layout)};
    SettingsItemTable table(SettingsIndex::buildItems(sources, languages));
    std::vector<std::string> lines;
    for (auto i : table.rank(foldQuery(query), 4)) {
      const auto& item = table.items()[i];
      auto key = item.origin.key;
      // A message with a context has the key context, byte 4, msgid, as in gettext catalogs. The
      // byte is swapped for a visible sign: "night light\x04Schedule" prints as "night
      // light|Schedule".
      if (auto cut = key.find('\x04'); cut != std::string::npos) key[cut] = '|';
      // An item without a reveal button prints "-", and the table is cut to its file name to keep
      // directories out of the expected lines.
      lines.push_back(item.entry.paneID + " | " + item.entry.text + " | " + item.origin.language +
                      " | " + item.entry.revealButton.value_or("-") + " | " +
                      fs::path(item.origin.table).filename().string() + " | " + key);
    }
    return lines;
  }

  TempDir dir;
  GnomeSettingsLayout layout;
};

// The languages asked for are tr-TR and en while the catalog lies under "tr", so these cases also
// need the step from region to plain language. "ekranlar" is the whole name and also the start of
// "Ekranları", which is why it gives two lines, the name first.
TEST_F(GnomeSettingsSourceTest, IndexesPanesControlsAndShortcutsInTurkishAndEnglish) {
  struct Case {
    const char* query;
    std::vector<std::string> suggestions;
  };
  const Case cases[] = {
      {"gece ışığı", {"display | Gece Işığı | tr | - | cc-night-light-page.ui | _Night Light"}},
      {"night light", {"display | Night Light | en | - | cc-night-light-page.ui | _Night Light"}},
      // The context picks the translation.
      {"zamanlama",
       {"display | Zamanlama | tr | - | cc-night-light-page.ui | night light|Schedule"}},
      {"program", {}},
      // Markup and its escapes are taken out.
      {"color & temp",
       {"display | Color & Temperature | en | - | cc-night-light-page.ui | "
        "<b>Color &amp; Temperature</b>"}},
      // Tooltips, accessible names and plain properties are not shown as controls.
      {"warmer", {}},
      {"etkinleştir", {}},
      {"not translatable", {}},
      // The desktop entry: comment, keywords, and the name last.
      {"ekranları seçin",
       {"display | Ekranları seçin | tr | - | gnome-display-panel.desktop | Comment"}},
      {"ekranlar",
       {"display | Ekranlar | tr | - | gnome-display-panel.desktop | Name",
        "display | Ekranları seçin | tr | - | gnome-display-panel.desktop | Comment"}},
      {"displays", {"display | Displays | en | - | gnome-display-panel.desktop | Name"}},
      // Shortcut descriptions sit behind the keyboard pane's button.
      {"ekranı kilitle",
       {"keyboard | Ekranı kilitle | tr | Kısayolları Gör ve Özelleştir | 01-system.xml | Lock "
        "screen"}},
      {"arama yap",
       {"keyboard | Arama yap | tr | Kısayolları Gör ve Özelleştir | 01-system.xml | "
        "keybinding|Search"}},
      // The user's entry hides the system's; entries that are no pane, or unusable, are left out.
      {"sound settings", {"sound | Sound Settings | en | - | gnome-sound-panel.desktop | Name"}},
      {"old sound", {}},
      {"terminal window", {}},
      {"broken pane", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(suggest(c.query), c.suggestions) << c.query;
}

// LANGUAGE is still "tr" in this process and the Turkish catalog is still on disk, so the
// languages passed in must decide, not the environment. English originals appear although "en" is
// not in the list.
TEST_F(GnomeSettingsSourceTest, WithoutACatalogForThePreferredLanguagesOnlyEnglish) {
  EXPECT_EQ(suggest("gece ışığı", {"de-DE"}), std::vector<std::string>{});
  EXPECT_EQ(suggest("night light", {"de-DE"}),
            std::vector<std::string>{
                "display | Night Light | en | - | cc-night-light-page.ui | _Night Light"});
}

TEST_F(GnomeSettingsSourceTest, AMissingOrForeignExecutableLeavesTheDesktopEntries) {
  // Three contents stand in for the executable: no bytes, the ELF magic followed by text, and a
  // valid bundle with no ELF around it. The literal is split after \x7f because a hex escape takes
  // in all hex digits that follow, and the E of "ELF" is one.
  for (const std::string& bytes : {std::string(),
                                   std::string("\x7f"
                                               "ELF garbage"),
                                   readBytes(dir.path() / "display" / "bundle.gresource")}) {
    writeText(executable(), bytes);
    EXPECT_EQ(suggest("night light"), std::vector<std::string>{});
    // The two hits are the Turkish name and comment of the display entry, which do not depend on
    // the executable.
    EXPECT_EQ(suggest("ekranlar").size(), 2u);
  }
}

// A pane's section starts with ".gresource.cc_"; the rest is the pane, with underscores turned
// into hyphens. Other sections, GResource ones included, give an empty string.
TEST(GnomeSettingsSections, NamePanes) {
  const std::pair<const char*, const char*> cases[] = {
      {".gresource.cc_display", "display"},
      {".gresource.cc_info_overview", "info-overview"},
      {".gresource.net_connection_editor", ""},
      {".gresource.gnome_control_center", ""},
      {".rodata", ""},
  };
  for (const auto& [section, pane] : cases)
    EXPECT_EQ(GnomeSettingsSource::paneOfSection(section), pane) << section;
}

}  // namespace
}  // namespace tarvolen
