#pragma once

#include <string>
#include <vector>

#include "platform/ProcessID.h"

namespace tarvolen {

// A running application that keeps its windows closed to accessibility and cannot be switched on
// from outside (Chromium-based browsers, Electron applications): its text comes from recognition.
struct ClosedApplication {
  ProcessID pid = 0;
  std::string name;
  bool operator==(const ClosedApplication&) const = default;
};

// The two privacy permissions the application needs (main thread).
class Permissions {
 public:
  virtual ~Permissions() = default;
  virtual bool isAccessibilityTrusted() = 0;
  // Shows the system's own prompt when not trusted; returns whether trusted.
  virtual bool promptForAccessibilityTrust() = 0;
  // Whether screen capture is allowed; never prompts.
  virtual bool preflightScreenCapture() = 0;
  // Asks for screen capture; false when refused or when no prompt could be shown.
  virtual bool requestScreenCapture() = 0;

  // Why a permission is missing, in the user's words; empty when it is granted or the system's own
  // settings explain it.
  virtual std::string accessibilityProblem() { return {}; }
  virtual std::string screenCaptureProblem() { return {}; }
  // Applications on screen whose text accessibility cannot give; none where the system has no such.
  virtual std::vector<ClosedApplication> closedApplications() { return {}; }
};

}  // namespace tarvolen
