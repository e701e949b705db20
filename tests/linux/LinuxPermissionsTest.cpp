/*
 * Checks how LinuxPermissions reports accessibility and screen capture, each as a yes or no
 * together with a problem text that is empty when nothing is missing. The cases run against the
 * real session bus and steer it through the session's accessibility setting and scoped environment
 * variables.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "backends/linux/LinuxPermissions.h"
#include "tests/linux/SessionEnvironment.h"

namespace tarvolen::linux_backend {
namespace {

using testing::ScopedVariable;

TEST(LinuxPermissions, AReachableBusSwitchedOffIsMissingUntilAskedFor) {
  // The setting belongs to the session, not to this process, so the test sets its own starting
  // state.
  testing::setSessionAccessibility(false);
  LinuxPermissions permissions(true, {});
  EXPECT_FALSE(permissions.isAccessibilityTrusted());
  EXPECT_EQ(permissions.accessibilityProblem(), LinuxPermissions::kSwitchedOff);
  // Asking switches the session's accessibility on, as the other toolkits then see it.
  EXPECT_TRUE(permissions.promptForAccessibilityTrust());
  EXPECT_TRUE(permissions.isAccessibilityTrusted());
  EXPECT_EQ(permissions.accessibilityProblem(), "");
  // A second object is trusted without prompting, which shows that the grant lives in the session
  // and not in the object that asked.
  LinuxPermissions later(true, {});
  EXPECT_TRUE(later.isAccessibilityTrusted());
}

TEST(LinuxPermissions, AnUnreachableBusIsMissingAndSaysWhy) {
  // Nothing listens at this path; the real address returns at the end of the scope.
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
