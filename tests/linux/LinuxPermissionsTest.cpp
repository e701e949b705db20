#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "backends/linux/LinuxPermissions.h"

namespace tarvolen::linux_backend {
namespace {

void setSessionSwitch(bool on) {
  std::string command =
      std::string(
          "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
          "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<") +
      (on ? "true" : "false") + ">' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// The environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LinuxPermissions, AReachableBusSwitchedOffIsMissingUntilAskedFor) {
  setSessionSwitch(false);
  LinuxPermissions permissions(true, {});
  EXPECT_FALSE(permissions.isAccessibilityTrusted());
  EXPECT_EQ(permissions.accessibilityProblem(), LinuxPermissions::kSwitchedOff);
  // Asking switches the session's accessibility on, as the other toolkits then see it.
  EXPECT_TRUE(permissions.promptForAccessibilityTrust());
  EXPECT_TRUE(permissions.isAccessibilityTrusted());
  EXPECT_EQ(permissions.accessibilityProblem(), "");
  LinuxPermissions later(true, {});
  EXPECT_TRUE(later.isAccessibilityTrusted());
}

TEST(LinuxPermissions, AnUnreachableBusIsMissingAndSaysWhy) {
  ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  LinuxPermissions permissions(true, {});
  EXPECT_FALSE(permissions.isAccessibilityTrusted());
  EXPECT_FALSE(permissions.promptForAccessibilityTrust());
  EXPECT_EQ(permissions.accessibilityProblem(), LinuxPermissions::kNoSessionBus);
}

TEST(LinuxPermissions, ScreenCaptureNeedsAnX11Display) {
  EXPECT_TRUE(LinuxPermissions(true, {}).preflightScreenCapture());
  EXPECT_EQ(LinuxPermissions(true, {}).screenCaptureProblem(), "");
  ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-0");
  LinuxPermissions waylandOnly(false, {});
  EXPECT_FALSE(waylandOnly.preflightScreenCapture());
  EXPECT_FALSE(waylandOnly.requestScreenCapture());
  EXPECT_EQ(waylandOnly.screenCaptureProblem(), LinuxPermissions::kWaylandOnly);
}

}  // namespace
}  // namespace tarvolen::linux_backend
