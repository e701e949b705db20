/*
 * Joins three kinds of text into one stream of panes for the sink: desktop entries, interface
 * files embedded in the settings executable, and keybinding files. The executable's sections are
 * read first into a map by pane id; each usable desktop entry then opens a pane, looks up its
 * bundle there and closes the pane. One message catalog and one chosen language serve the whole
 * run.
 */
#include "backends/linux/GnomeSettingsSource.h"

#include <glib.h>

#include <map>
#include <system_error>

#include "backends/linux/ElfSections.h"
#include "backends/linux/ResourceBundle.h"
#include "backends/linux/SettingsTexts.h"

namespace tarvolen::linux_backend {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view sectionPrefix = ".gresource.";
constexpr const char* keyboardPane = "keyboard";
// The keyboard pane's row that opens the shortcut list.
constexpr const char* shortcutsButton = "View and Customize Shortcuts";

// The strict size test demands at least one character between prefix and suffix, and keeps the two
// from overlapping.
bool isPaneEntry(const std::string& name) {
  constexpr std::string_view prefix = "gnome-", suffix = "-panel.desktop";
  return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

std::vector<fs::path> listFiles(const fs::path& directory, std::string_view extension) {
  std::vector<fs::path> files;
  std::error_code error;
  // With an error code, a folder that is missing or unreadable gives an empty list instead of an
  // exception.
  fs::directory_iterator it(directory, error);
  if (error) return files;
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    if (it->path().extension() == extension) files.push_back(it->path());
  }
  // Directory iteration has no fixed order; sorting makes the sink receive the files in the same
  // order on each run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<fs::path> GnomeSettingsLayout::xdgDataDirectories() {
  std::vector<fs::path> directories{g_get_user_data_dir()};
  // GLib ends this array with a null pointer. The user's own folder is already first, so it ranks
  // above the system's.
  for (const char* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir)
    directories.emplace_back(*dir);
  return directories;
}

GnomeSettingsSource::GnomeSettingsSource(GnomeSettingsLayout layout) : layout_(std::move(layout)) {}

bool GnomeSettingsSource::isInstalled() const {
  std::error_code error;
  return fs::is_regular_file(layout_.executable, error);
}

std::string GnomeSettingsSource::paneOfSection(const std::string& sectionName) {
  std::string_view name(sectionName);
  if (!name.starts_with(sectionPrefix)) return {};
  name.remove_prefix(sectionPrefix.size());
  if (!name.starts_with("cc_")) return {};
  std::string pane(name.substr(3));
  for (auto& c : pane)
    if (c == '_') c = '-';
  // Hyphens make the result comparable with the pane id that a desktop entry passes as its
  // argument; an empty result means the section belongs to no pane.
  return pane;
}

void GnomeSettingsSource::enumerate(const std::vector<std::string>& preferredLanguages,
                                    SettingsStringSink& sink) {
  MessageCatalog catalog(layout_.domain, layout_.localeDirectory);
  auto language = catalog.catalogLanguage(preferredLanguages);

  std::map<std::string, std::string> bundles;  // pane -> its resource bundle
  for (auto& section : readElfSections(layout_.executable, sectionPrefix)) {
    auto pane = paneOfSection(section.name);
    // emplace keeps the first bundle when two sections map to the same pane id.
    if (!pane.empty()) bundles.emplace(pane, std::move(section.bytes));
  }

  for (const auto& file : findDesktopFiles(layout_.dataDirectories, isPaneEntry)) {
    auto entry = readDesktopEntry(readWholeFile(file), preferredLanguages);
    // "gnome-control-center display": the argument names the pane.
    if (!entry || entry->command.size() < 2) continue;
    // Entries without an argument were skipped above, before beginPane, so each beginPane has its
    // endPane.
    PaneOffer pane{sink, entry->command[1], entry->name.text};
    auto table = file.filename().string();
    sink.beginPane(pane.paneID, pane.paneName);
    pane.desktopTexts(*entry, table);
    if (auto bundle = bundles.find(pane.paneID); bundle != bundles.end()) {
      for (const auto& ui : readResourceFiles(bundle->second, ".ui"))
        pane.messages(readBuilderStrings(ui.bytes), catalog, language, ui.path);
    }
    if (pane.paneID == keyboardPane) {
      // Without a translation the English label is used, so the shortcuts still carry the name of
      // the button that leads to them.
      auto button = catalog.translate("", shortcutsButton).value_or(shortcutsButton);
      for (const auto& directory : layout_.dataDirectories) {
        for (const auto& xml :
             listFiles(directory / "gnome-control-center" / "keybindings", ".xml"))
          pane.messages(readKeybindingStrings(readWholeFile(xml)), catalog, language,
                        xml.filename().string(), displayedText(button));
      }
    }
    sink.endPane(pane.paneID, pane.paneName, {table, entry->name.key, entry->name.language});
  }
}

}  // namespace tarvolen::linux_backend
