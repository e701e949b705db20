#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settingsindex/SettingsSource.h"

namespace tarvolen::linux_backend {

struct XfceSettingsLayout {
  std::vector<std::filesystem::path> dataDirectories;  // XDG data folders, best first
  std::string domain = "xfce4-settings";
  std::optional<std::filesystem::path> localeDirectory;  // the system's binding when none
};

// The XFCE settings dialogs: one pane per desktop entry in the "X-XFCE-SettingsDialog" category,
// named by its command, with its name, comment and keywords, and the translatable labels of the
// GtkBuilder files that the dialog's program carries as strings among its read-only data.
class XfceSettingsSource final : public SettingsSource {
 public:
  explicit XfceSettingsSource(XfceSettingsLayout layout) : layout_(std::move(layout)) {}

  bool isInstalled() const;
  void enumerate(const std::vector<std::string>& preferredLanguages,
                 SettingsStringSink& sink) override;

  // The GtkBuilder documents held in a block of bytes, in order.
  static std::vector<std::string_view> builderDocuments(std::string_view bytes);

 private:
  XfceSettingsLayout layout_;
};

}  // namespace tarvolen::linux_backend
