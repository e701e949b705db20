/*
 * Builds the status-bar menu as plain data and carries out the chosen command. Entries hold a
 * command value instead of a callback, so building the list has no effect on the application and
 * perform is the one place that acts. Each build reads the shortcut, permissions and updater state
 * anew.
 */
#include "shell/MenuContent.h"

#include "platform/KeyEvent.h"
#include "shell/Onboarding.h"

namespace tarvolen {

namespace {
// Enabled and without a key equivalent; callers change the returned entry where it differs.
MenuEntry item(std::string title, MenuCommand command) {
  return MenuEntry{false, std::move(title), true, std::nullopt, command};
}
MenuEntry separator() { return MenuEntry{true, "", true, std::nullopt, std::nullopt}; }
}  // namespace

std::vector<MenuEntry> MenuContent::entries() {
  std::vector<MenuEntry> out;
  out.push_back(item("Ekranda ara  " + deps_.shortcut.hotKey().display, MenuCommand::openSearch));
  out.push_back(separator());
  // The separator is added with the setup entry, so two never stand together: the menu has five
  // entries, or seven while a permission is missing.
  if (!deps_.permissions.isAccessibilityTrusted() || !deps_.permissions.preflightScreenCapture()) {
    out.push_back(item("İzinler eksik — Kurulum…", MenuCommand::openOnboarding));
    out.push_back(separator());
  }
  auto settings = item("Ayarlar…", MenuCommand::openSettings);
  settings.keyEquivalent = KeyEquivalent{",", kModifierCommand};
  out.push_back(settings);
  auto updates = item("Güncellemeleri Denetle…", MenuCommand::checkForUpdates);
  updates.isEnabled = deps_.updater.canCheckForUpdates();
  out.push_back(updates);
  auto quit = item("Çıkış", MenuCommand::quit);
  quit.keyEquivalent = KeyEquivalent{"q", kModifierCommand};
  out.push_back(quit);
  return out;
}

void MenuContent::perform(MenuCommand command) {
  switch (command) {
    case MenuCommand::openSearch:
      // Opens even when a session is open; the menu does not toggle.
      deps_.search.open();
      break;
    case MenuCommand::openOnboarding:
      deps_.application.openWindow(kOnboardingWindowID);
      deps_.application.activate();
      break;
    case MenuCommand::openSettings:
      deps_.application.openWindow(kSettingsWindowID);
      deps_.application.activate();
      break;
    case MenuCommand::checkForUpdates:
      deps_.workspace.activateIgnoringOtherApps();
      deps_.updater.checkForUpdates();
      break;
    case MenuCommand::quit:
      deps_.application.terminate();
      break;
  }
}

std::vector<ObservableObject::Subscription> MenuContent::observe(
    ObservableObject::Observer rebuild) {
  // Permissions are not observed, so a granted one removes the setup entry only at the next
  // rebuild for another reason.
  std::vector<ObservableObject::Subscription> subscriptions;
  subscriptions.push_back(deps_.shortcut.observe(rebuild));
  subscriptions.push_back(deps_.updater.observe(rebuild));
  return subscriptions;
}

}  // namespace tarvolen
