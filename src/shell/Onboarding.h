#pragma once

#include <string>
#include <vector>

#include "platform/Defaults.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"
#include "shell/ApplicationControl.h"

namespace tarvolen {

inline constexpr const char* kOnboardingCompletedKey = "onboardingCompleted";
inline constexpr const char* kAccessibilityPrivacyURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
inline constexpr const char* kScreenCapturePrivacyURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

// Whether the first-run window belongs on screen at start: setup not finished, or a permission
// missing (asked in that order, stopping at the first answer that decides).
bool needsOnboarding(Defaults& defaults, Permissions& permissions);

// The first-run setup's actions, and whether Screen Recording was asked for during this run.
class Onboarding {
 public:
  Onboarding(Defaults& defaults, Permissions& permissions, Workspace& workspace,
             ApplicationControl& application);

  // Made on first use; the request flag lives as long as the process.
  static void configureShared(Defaults& defaults, Permissions& permissions, Workspace& workspace,
                              ApplicationControl& application);
  static Onboarding& shared();

  bool screenRecordingRequested() const { return screenRecordingRequested_; }
  // The Screen Recording row's button: asks, and opens the privacy pane when refused.
  void requestScreenRecording();
  // "Başla": setup counts as done, whatever the permissions.
  void finishOnboarding();

 private:
  Defaults& defaults_;
  Permissions& permissions_;
  Workspace& workspace_;
  ApplicationControl& application_;
  bool screenRecordingRequested_ = false;
};

}  // namespace tarvolen
