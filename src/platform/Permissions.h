#pragma once

namespace tarvolen {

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
};

}  // namespace tarvolen
