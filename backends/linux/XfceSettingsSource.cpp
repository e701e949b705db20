/*
 * Collects the texts of XFCE's settings dialogs. enumerate picks the desktop entries in the dialog
 * category and opens a pane for each, sends the entry's own texts, then finds the program it
 * starts and pulls the GtkBuilder documents out of its .rodata, passing their strings on with the
 * message catalog. A pane's texts are sent between its beginPane and endPane.
 */
#include "backends/linux/XfceSettingsSource.h"

#include <glib.h>

#include <algorithm>

#include "backends/linux/ElfSections.h"
#include "backends/linux/SettingsTexts.h"

namespace tarvolen::linux_backend {
namespace {

constexpr const char* dialogCategory = "X-XFCE-SettingsDialog";

// GLib hands over an allocated string, or null when no such program is found; g_free accepts both.
std::string programPath(const std::string& command) {
  char* found = g_find_program_in_path(command.c_str());
  std::string path = found != nullptr ? found : "";
  g_free(found);
  return path;
}

}  // namespace

bool XfceSettingsSource::isInstalled() const {
  return !findDesktopFiles(layout_.dataDirectories, [](const std::string& name) {
            return name.starts_with("xfce") && name.ends_with("-settings.desktop");
          }).empty();
}

// The returned views point into the given bytes, so that buffer must outlive them.
std::vector<std::string_view> XfceSettingsSource::builderDocuments(std::string_view bytes) {
  constexpr std::string_view open = "<interface", close = "</interface>";
  std::vector<std::string_view> documents;
  for (std::size_t at = bytes.find(open); at != std::string_view::npos; at = bytes.find(open, at)) {
    auto end = bytes.find(close, at);
    if (end == std::string_view::npos) break;
    // A string of the program ends at its NUL: a closing tag past it belongs to another string.
    auto nul = bytes.find('\0', at);
    // Take <interface>, a NUL, then <interface></interface>: the closing tag at 23 lies past the
    // NUL at 11, so the search resumes there and finds the second document at 12.
    if (nul != std::string_view::npos && nul < end) {
      at = nul;
      continue;
    }
    end += close.size();
    documents.push_back(bytes.substr(at, end - at));
    at = end;
  }
  return documents;
}

void XfceSettingsSource::enumerate(const std::vector<std::string>& preferredLanguages,
                                   SettingsStringSink& sink) {
  MessageCatalog catalog(layout_.domain, layout_.localeDirectory);
  auto language = catalog.catalogLanguage(preferredLanguages);
  auto files = findDesktopFiles(layout_.dataDirectories,
                                [](const std::string& name) { return name.ends_with(".desktop"); });
  for (const auto& file : files) {
    auto entry = readDesktopEntry(readWholeFile(file), preferredLanguages);
    if (!entry || std::find(entry->categories.begin(), entry->categories.end(), dialogCategory) ==
                      entry->categories.end())
      continue;
    PaneOffer pane{sink, entry->command[0], entry->name.text};
    auto table = file.filename().string();
    sink.beginPane(pane.paneID, pane.paneName);
    pane.desktopTexts(*entry, table);
    auto program = programPath(entry->command[0]);
    // A program that is not found still leaves the pane with its desktop texts.
    if (!program.empty()) {
      auto name = std::filesystem::path(program).filename().string();
      // Counts on across sections, so each document of a program gets its own table name, starting
      // with #1.ui.
      int number = 0;
      for (const auto& section : readElfSections(std::filesystem::path(program), ".rodata")) {
        for (auto document : builderDocuments(section.bytes))
          pane.messages(readBuilderStrings(document), catalog, language,
                        name + "#" + std::to_string(++number) + ".ui");
      }
    }
    sink.endPane(pane.paneID, pane.paneName, {table, entry->name.key, entry->name.language});
  }
}

}  // namespace tarvolen::linux_backend
