/*
 * Answers permission questions from the accessibility bus and from a display flag fixed at
 * construction, and words the reason when something is lacking.
 */
#include "backends/linux/LinuxPermissions.h"

#include <cstdlib>

namespace tarvolen::linux_backend {

LinuxPermissions::LinuxPermissions(
    bool hasX11Display, std::function<std::vector<ClosedApplication>()> closedApplications)
    : hasX11Display_(hasX11Display), closedApplications_(std::move(closedApplications)) {}

// No answer from the bus counts as not trusted.
bool LinuxPermissions::isAccessibilityTrusted() { return bus_.isEnabled().value_or(false); }

bool LinuxPermissions::promptForAccessibilityTrust() {
  bus_.enable();
  // The state is read again after the request, so the result reflects the switch itself.
  return isAccessibilityTrusted();
}

std::string LinuxPermissions::accessibilityProblem() {
  if (!bus_.hasSessionBus()) return kNoSessionBus;
  auto enabled = bus_.isEnabled();
  // Here no answer and "off" are told apart, since each needs its own message.
  if (!enabled) return kNoAccessibilityBus;
  return *enabled ? std::string() : kSwitchedOff;
}

std::string LinuxPermissions::screenCaptureProblem() {
  if (hasX11Display_) return {};
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland ? kWaylandOnly : kNoDisplay;
}

std::vector<ClosedApplication> LinuxPermissions::closedApplications() {
  return closedApplications_ ? closedApplications_() : std::vector<ClosedApplication>();
}

}  // namespace tarvolen::linux_backend
