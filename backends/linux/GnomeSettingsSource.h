#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settingsindex/SettingsSource.h"

namespace tarvolen::linux_backend {

// Where GNOME Settings keeps its texts. The defaults are the installed program's.
struct GnomeSettingsLayout {
  std::vector<std::filesystem::path> dataDirectories;  // XDG data folders, best first
  std::filesystem::path executable = "/usr/bin/gnome-control-center";
  std::string domain = "gnome-control-center-2.0";
  std::optional<std::filesystem::path> localeDirectory;  // the system's binding when none

  // XDG_DATA_HOME, then XDG_DATA_DIRS, as GLib reads them.
  static std::vector<std::filesystem::path> xdgDataDirectories();
};

// GNOME Settings: one pane per "gnome-*-panel.desktop" entry, named by its Exec argument, with its
// name, comment and keywords; the translatable labels of the pane's GtkBuilder files, compiled into
// the executable's ".gresource.cc_<pane>" section; in the keyboard pane the shortcut descriptions
// of "gnome-control-center/keybindings". Translations come beside the English originals.
class GnomeSettingsSource final : public SettingsSource {
 public:
  explicit GnomeSettingsSource(GnomeSettingsLayout layout);

  bool isInstalled() const;
  void enumerate(const std::vector<std::string>& preferredLanguages,
                 SettingsStringSink& sink) override;

  // The pane a resource section belongs to: ".gresource.cc_info_overview" is "info-overview".
  static std::string paneOfSection(const std::string& sectionName);

 private:
  GnomeSettingsLayout layout_;
};

}  // namespace tarvolen::linux_backend
