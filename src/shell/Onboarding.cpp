#include "shell/Onboarding.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tarvolen {

namespace {
std::once_flag sharedOnce;
Defaults* sharedDefaults = nullptr;
Permissions* sharedPermissions = nullptr;
Workspace* sharedWorkspace = nullptr;
ApplicationControl* sharedApplication = nullptr;
}  // namespace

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
  sharedDefaults = &defaults;
  sharedPermissions = &permissions;
  sharedWorkspace = &workspace;
  sharedApplication = &application;
}

Onboarding& Onboarding::shared() {
  static Onboarding* instance = nullptr;
  std::call_once(sharedOnce, [] {
    if (!sharedDefaults) {
      std::fprintf(stderr, "Tarvolen: Onboarding::shared() used before configureShared()\n");
      std::abort();
    }
    instance =
        new Onboarding(*sharedDefaults, *sharedPermissions, *sharedWorkspace, *sharedApplication);
  });
  return *instance;
}

void Onboarding::requestScreenRecording() {
  screenRecordingRequested_ = true;
  if (permissions_.requestScreenCapture()) return;
  workspace_.openURL(kScreenCapturePrivacyURL);
}

void Onboarding::finishOnboarding() {
  defaults_.set(kOnboardingCompletedKey, true);
  application_.dismissWindow(kOnboardingWindowID);
}

}  // namespace tarvolen
