/*
 * Runs the launch steps in a fixed order and handles the permission prompt and the relaunch,
 * reaching every service through the injected dependencies.
 */
#include "shell/AppDelegate.h"

#include "shell/Onboarding.h"

namespace tarvolen {

AppDelegate::AppDelegate(Dependencies deps) : deps_(std::move(deps)) {}

void AppDelegate::applicationDidFinishLaunching() {
  if (needsOnboarding(deps_.defaults, deps_.permissions)) deps_.application.activate();
  deps_.shortcutSetting().registerCurrent();
  // The result is not needed: asking for the service is what makes and starts it.
  deps_.updater();
  deps_.settingsSearch.warmUp();
}

void AppDelegate::requestAccessibilityPermission() {
  if (deps_.permissions.promptForAccessibilityTrust()) return;
  deps_.workspace.openURL(kAccessibilityPrivacyURL);
}

void AppDelegate::relaunch() {
  DispatchQueue* queue = &deps_.mainQueue;
  ApplicationControl* application = &deps_.application;
  deps_.application.openNewInstance(
      [queue, application, error = relaunchError_](std::optional<std::string> failure) {
        // The completion may come on any thread, while the application is controlled from the main
        // one.
        queue->async([application, error, failure = std::move(failure)] {
          *error = failure;
          if (!failure) application->terminate();
        });
      });
}

}  // namespace tarvolen
