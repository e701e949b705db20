#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/LoginItems.h"

namespace tarvolen::linux_backend {

// Starting at login as an XDG autostart entry, $XDG_CONFIG_HOME/autostart/tarvolen.desktop, that
// runs this binary by its absolute path. The entry counts as registered while it is there and not
// switched off by the desktop (Hidden=true or X-GNOME-Autostart-enabled=false); nothing ever waits
// for an approval.
class XdgLoginItems final : public LoginItems {
 public:
  static std::filesystem::path defaultEntry();
  // The binary this process runs (/proc/self/exe).
  static std::filesystem::path ownExecutable();

  // `openFolder` shows a folder to the user (the desktop's file manager).
  XdgLoginItems(std::filesystem::path entry, std::filesystem::path executable,
                std::function<void(const std::filesystem::path&)> openFolder);

  LoginItemStatus status() override;
  std::optional<LoginItemError> registerMainApp() override;
  std::optional<LoginItemError> unregisterMainApp() override;
  void openSystemSettingsLoginItems() override;

  // The Exec value that runs `executable`, quoted as desktop entries want it.
  static std::string execValue(const std::string& executable);

 private:
  std::filesystem::path entry_;
  std::filesystem::path executable_;
  std::function<void(const std::filesystem::path&)> openFolder_;
};

}  // namespace tarvolen::linux_backend
