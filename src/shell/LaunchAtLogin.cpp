#include "shell/LaunchAtLogin.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tarvolen {

namespace {
std::once_flag sharedOnce;
LoginItems* sharedLoginItems = nullptr;
Localization* sharedLocalization = nullptr;
}  // namespace

LaunchAtLogin::LaunchAtLogin(LoginItems& loginItems, Localization& localization)
    : loginItems_(loginItems), localization_(localization) {
  refresh();
}

void LaunchAtLogin::configureShared(LoginItems& loginItems, Localization& localization) {
  sharedLoginItems = &loginItems;
  sharedLocalization = &localization;
}

LaunchAtLogin& LaunchAtLogin::shared() {
  static LaunchAtLogin* instance = nullptr;
  std::call_once(sharedOnce, [] {
    if (!sharedLoginItems) {
      std::fprintf(stderr, "Tarvolen: LaunchAtLogin::shared() used before configureShared()\n");
      std::abort();
    }
    instance = new LaunchAtLogin(*sharedLoginItems, *sharedLocalization);
  });
  return *instance;
}

void LaunchAtLogin::refresh() {
  auto status = loginItems_.status();
  isEnabled_.set(status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval);
  needsApproval_.set(status == LoginItemStatus::requiresApproval);
}

void LaunchAtLogin::setEnabled(bool on) {
  auto error = on ? loginItems_.registerMainApp() : loginItems_.unregisterMainApp();
  if (error)
    errorMessage_.set(localizedFormat(localization_, kErrorFormat, {error->localizedDescription}));
  else
    errorMessage_.set(std::nullopt);
  refresh();
}

}  // namespace tarvolen
