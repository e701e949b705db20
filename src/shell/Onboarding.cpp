/*
 * Decides whether the first-run setup is due and carries out its actions. Completion is stored in
 * the defaults, while the Screen Recording request is remembered only in this object.
 */
#include "shell/Onboarding.h"

#include "runtime/SharedInstance.h"

namespace tarvolen {

bool needsOnboarding(Defaults& defaults, Permissions& permissions) {
  return !defaults.boolForKey(kOnboardingCompletedKey) || !permissions.isAccessibilityTrusted() ||
         !permissions.preflightScreenCapture();
}

Onboarding::Onboarding(Defaults& defaults, Permissions& permissions, Workspace& workspace,
                       ApplicationControl& application)
    : defaults_(defaults),
      permissions_(permissions),
      workspace_(workspace),
      application_(application) {}

void Onboarding::configureShared(Defaults& defaults, Permissions& permissions, Workspace& workspace,
                                 ApplicationControl& application) {
  // The factory keeps references, so all four services must outlive the shared instance.
  SharedInstance<Onboarding>::configure([&defaults, &permissions, &workspace, &application] {
    return new Onboarding(defaults, permissions, workspace, application);
  });
}

Onboarding& Onboarding::shared() { return SharedInstance<Onboarding>::get(); }

void Onboarding::requestScreenRecording() {
  // Set before asking, so it records the request whatever the answer.
  screenRecordingRequested_ = true;
  if (permissions_.requestScreenCapture()) return;
  workspace_.openURL(kScreenCapturePrivacyURL);
}

void Onboarding::finishOnboarding() {
  // This alone does not keep the window away: needsOnboarding still returns true at the next start
  // while a permission is missing.
  defaults_.set(kOnboardingCompletedKey, true);
  application_.dismissWindow(kOnboardingWindowID);
}

}  // namespace tarvolen
