/*
 * Runs XfceSettingsSource over one settings dialog whose interface XML lies inside the program's
 * read-only data, next to a desktop entry, a Turkish catalog and an application that is no
 * settings dialog. SetUp builds these files, and suggest() indexes them and prints the ranked hits
 * as lines. A separate test feeds raw bytes to builderDocuments, the step that finds the XML
 * documents.
 */
#include <gtest/gtest.h>

#include "backends/linux/XfceSettingsSource.h"
#include "settingsindex/SettingsIndex.h"
#include "tests/settingsindex/linux/SettingsFixture.h"

namespace tarvolen {
namespace {

using namespace fixture;
using linux_backend::XfceSettingsLayout;
using linux_backend::XfceSettingsSource;

constexpr const char* domain = "tarvolen-fixture-xfce";

// The pieces join into one string without a zero byte, since a zero byte would end the string and
// split the document.
const char* mouseDialog =
    R"(<?xml version="1.0" encoding="UTF-8"?><interface><object class="XfceTitledDialog">)"
    R"(<property name="title" translatable="yes">Mouse and Touchpad</property><child>)"
    R"(<object class="GtkLabel"><property name="label" translatable="yes">Cursor si_ze:</property>)"
    R"(</object></child></object></interface>)";

class XfceSettingsSourceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { useTurkishMessages(); }

  void SetUp() override {
    // The dialog's interface is one string among the program's others.
    auto program = dir.path() / "bin" / "xfce4-mouse-settings";
    // The lengths are given so that the zero bytes are kept: "usage: %s" is 9 characters and the
    // tenth is its terminator. After the dialog comes an opening tag in one string and the closing
    // tag in the next, which must not be joined into a document.
    auto rodata = dir.path() / "rodata.bin";
    writeBytes(rodata, std::string("usage: %s\0", 10) + mouseDialog + std::string("\0", 1) +
                           "<interface>cut short" + std::string("\0", 1) + "</interface>");
    writeElf(program, {{".rodata", rodata}});
    auto apps = dir.path() / "data" / "applications";
    // Exec holds the program's full path in the temporary directory, which leads from the entry to
    // the binary that carries the dialog.
    writeText(apps / "xfce-mouse-settings.desktop",
              "[Desktop Entry]\nType=Application\nName=Mouse and Touchpad\n"
              "Name[tr]=Fare ve dokunmatik yüzey\nKeywords=pointer;speed;\n"
              "Keywords[tr]=işaretçi;hız;\nExec=" +
                  program.string() + "\nCategories=XFCE;GTK;Settings;X-XFCE-SettingsDialog;\n");
    writeText(apps / "xfce4-web-browser.desktop",
              "[Desktop Entry]\nName=Web Browser\nExec=exo-open --launch WebBrowser %u\n"
              "Categories=Utility;X-XFCE;\n");
    // The key keeps its underscore, as the interface file writes it. The translation has its
    // mnemonic in another place, and it must be removed there too: "İmleç _boyutu:" is shown as
    // "İmleç boyutu:".
    compileCatalog(dir.path() / "locale", "tr", domain,
                   "msgid \"Cursor si_ze:\"\nmsgstr \"İmleç _boyutu:\"\n");
    layout.dataDirectories = {dir.path() / "data"};
    layout.domain = domain;
    layout.localeDirectory = dir.path() / "locale";
  }

  // Turkish is the one language asked for, yet the English originals are expected as well. The
  // pane ID is cut to its file name to leave out the temporary directory.
  std::vector<std::string> suggest(const std::string& query) {
    SettingsIndex::Sources sources{std::make_shared<XfceSettingsSource>(layout)};
    SettingsItemTable table(SettingsIndex::buildItems(sources, {"tr"}));
    std::vector<std::string> lines;
    for (auto i : table.rank(foldQuery(query), 4)) {
      const auto& item = table.items()[i];
      lines.push_back(fs::path(item.entry.paneID).filename().string() + " | " + item.entry.text +
                      " | " + item.origin.language + " | " + item.origin.table);
    }
    return lines;
  }

  TempDir dir;
  XfceSettingsLayout layout;
};

TEST_F(XfceSettingsSourceTest, IndexesDialogEntriesAndTheirInterfaceStrings) {
  struct Case {
    const char* query;
    std::vector<std::string> suggestions;
  };
  // The dialog is the one complete document in the program and is listed as "#1.ui" after the
  // program's name, while hits from the desktop entry carry that file's name.
  const Case cases[] = {
      {"imleç boyutu", {"xfce4-mouse-settings | İmleç boyutu: | tr | xfce4-mouse-settings#1.ui"}},
      {"cursor size", {"xfce4-mouse-settings | Cursor size: | en | xfce4-mouse-settings#1.ui"}},
      {"işaretçi", {"xfce4-mouse-settings | işaretçi | tr | xfce-mouse-settings.desktop"}},
      {"fare ve",
       {"xfce4-mouse-settings | Fare ve dokunmatik yüzey | tr | "
        "xfce-mouse-settings.desktop"}},
      // Outside the settings dialogs' category.
      {"web browser", {}},
      // A string that only looks like the start of an interface is no document.
      {"cut short", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(suggest(c.query), c.suggestions) << c.query;
}

// The s suffix keeps zero bytes that a plain literal would lose on its way into std::string. In
// the second case the zero byte ends the cut document, and the search goes on to the complete one
// behind it. Two documents within one string are both found.
TEST(XfceBuilderDocuments, WholeDocumentsWithinOneString) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::vector<std::string> documents;
  };
  const Case cases[] = {
      {"a<interface>1</interface>b<interface>2</interface>"s,
       {"<interface>1</interface>", "<interface>2</interface>"}},
      {"<interface>cut\0<interface>ok</interface>"s, {"<interface>ok</interface>"}},
      {"<interface>never closed"s, {}},
      {""s, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found;
    for (auto d : XfceSettingsSource::builderDocuments(c.bytes)) found.emplace_back(d);
    EXPECT_EQ(found, c.documents) << c.bytes;
  }
}

}  // namespace
}  // namespace tarvolen
