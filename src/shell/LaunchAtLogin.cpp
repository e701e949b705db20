/*
 * Mirrors the login-item service into published flags. A change goes to the service first and the
 * flags are then read back from it, not set from the requested value.
 */
#include "shell/LaunchAtLogin.h"

#include "runtime/SharedInstance.h"

namespace tarvolen {

LaunchAtLogin::LaunchAtLogin(LoginItems& loginItems, Localization& localization)
    : loginItems_(loginItems), localization_(localization) {
  refresh();
}

void LaunchAtLogin::configureShared(LoginItems& loginItems, Localization& localization) {
  SharedInstance<LaunchAtLogin>::configure(
      [&loginItems, &localization] { return new LaunchAtLogin(loginItems, localization); });
}

LaunchAtLogin& LaunchAtLogin::shared() { return SharedInstance<LaunchAtLogin>::get(); }

void LaunchAtLogin::refresh() {
  auto status = loginItems_.status();
  // An item waiting for approval sets both flags; any status other than these two clears both.
  isEnabled_.set(status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval);
  needsApproval_.set(status == LoginItemStatus::requiresApproval);
}

void LaunchAtLogin::setEnabled(bool on) {
  auto error = on ? loginItems_.registerMainApp() : loginItems_.unregisterMainApp();
  if (error)
    errorMessage_.set(localizedFormat(localization_, kErrorFormat, {error->localizedDescription}));
  else
    errorMessage_.set(std::nullopt);
  // Needed after a failure too, as the status may differ from what was asked for.
  refresh();
}

}  // namespace tarvolen
