#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarvolen {

// Window identifiers of the application's scenes.
inline constexpr const char* kSettingsWindowID = "settings";
inline constexpr const char* kOnboardingWindowID = "onboarding";

// This application's own lifecycle and windows (main thread).
class ApplicationControl {
 public:
  virtual ~ApplicationControl() = default;
  // Brings the application to the front.
  virtual void activate() = 0;
  virtual void terminate() = 0;
  virtual void openWindow(const std::string& id) = 0;
  virtual void dismissWindow(const std::string& id) = 0;
  // Starts a fresh instance of this application; `completion` runs on any thread afterwards, with
  // nothing when the instance started and the reason when it did not.
  virtual void openNewInstance(
      std::function<void(std::optional<std::string> error)> completion) = 0;
};

}  // namespace tarvolen
