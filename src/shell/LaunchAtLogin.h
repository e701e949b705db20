#pragma once

#include <optional>
#include <string>

#include "platform/Localization.h"
#include "platform/LoginItems.h"
#include "runtime/Observable.h"

namespace tarvolen {

// Whether the application starts at login, as the system's login-item service has it.
class LaunchAtLogin final : public ObservableObject {
 public:
  static constexpr const char* kErrorFormat = "Değiştirilemedi: %@";

  LaunchAtLogin(LoginItems& loginItems, Localization& localization);

  // Made on first use.
  static void configureShared(LoginItems& loginItems, Localization& localization);
  static LaunchAtLogin& shared();

  // Registered, enabled or waiting for approval.
  bool isEnabled() const { return isEnabled_(); }
  bool needsApproval() const { return needsApproval_(); }
  // The text of the last failed change.
  const std::optional<std::string>& errorMessage() const { return errorMessage_(); }

  void refresh();
  // Keeps the last failure's text until a change succeeds; the switch then shows the real state.
  void setEnabled(bool on);
  void openSystemSettingsLoginItems() { loginItems_.openSystemSettingsLoginItems(); }

 private:
  LoginItems& loginItems_;
  Localization& localization_;
  Published<bool> isEnabled_{*this, false};
  Published<bool> needsApproval_{*this, false};
  Published<std::optional<std::string>> errorMessage_{*this, std::nullopt};
};

}  // namespace tarvolen
