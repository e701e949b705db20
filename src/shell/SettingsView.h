#pragma once

#include <optional>
#include <string>

#include "shell/LaunchAtLogin.h"
#include "shell/Updater.h"

namespace tarvolen {

// What the settings window shows, read afresh on every render; the window calls
// `LaunchAtLogin::refresh` each time it is shown.
struct SettingsView {
  static constexpr const char* kWindowTitle = "Tarvolen Ayarları";
  static constexpr double kWidth = 420;
  static constexpr const char* kShortcutLabel = "Arama kısayolu";
  static constexpr const char* kShortcutHelp =
      "Kısayola basınca hiçbir şey olmuyorsa başka bir uygulama ya da macOS onu kullanıyordur; "
      "farklı bir kombinasyon seç.";
  static constexpr const char* kLaunchAtLoginSwitch = "Mac açılınca başlat";
  static constexpr const char* kApprovalNote = "macOS onayını bekliyor.";
  static constexpr const char* kOpenLoginItems = "Giriş Öğeleri'ni aç";
  static constexpr const char* kAutomaticChecksSwitch = "Güncellemeleri otomatik denetle";
  static constexpr const char* kCheckNow = "Şimdi Denetle";

  bool launchAtLogin = false;
  bool showsApprovalNote = false;
  std::optional<std::string> errorText;  // shown in red under the switch
  bool automaticallyChecks = false;
  bool checkNowEnabled = false;
  std::string versionLabel;
  bool operator==(const SettingsView&) const = default;

  // `bundleVersion` is the application's short version string, when it has one.
  static SettingsView make(const LaunchAtLogin& launchAtLogin, const Updater& updater,
                           const std::optional<std::string>& bundleVersion);
};

}  // namespace tarvolen
