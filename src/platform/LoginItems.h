#pragma once

#include <optional>
#include <string>

namespace tarvolen {

enum class LoginItemStatus { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

struct LoginItemError {
  std::string localizedDescription;
  bool operator==(const LoginItemError&) const = default;
};

// The system's login-item registration of this application (main thread).
class LoginItems {
 public:
  virtual ~LoginItems() = default;
  virtual LoginItemStatus status() = 0;
  // Nothing on success.
  virtual std::optional<LoginItemError> registerMainApp() = 0;
  virtual std::optional<LoginItemError> unregisterMainApp() = 0;
  virtual void openSystemSettingsLoginItems() = 0;
};

}  // namespace tarvolen
