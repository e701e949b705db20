/*
 * Copies the launch-at-login and updater state into one plain value that can be compared and drawn
 * without asking either again.
 */
#include "shell/SettingsView.h"

namespace tarvolen {

SettingsView SettingsView::make(const LaunchAtLogin& launchAtLogin, const Updater& updater,
                                const std::optional<std::string>& bundleVersion) {
  SettingsView view;
  view.launchAtLogin = launchAtLogin.isEnabled();
  view.showsApprovalNote = launchAtLogin.needsApproval();
  view.errorText = launchAtLogin.errorMessage();
  view.automaticallyChecks = updater.automaticallyChecks();
  view.checkNowEnabled = updater.canCheckForUpdates();
  // Version 1.2 gives "Sürüm 1.2"; without one the label is "Sürüm ?".
  view.versionLabel = "Sürüm " + bundleVersion.value_or("?");
  return view;
}

}  // namespace tarvolen
