#pragma once

#include <vector>

#include "platform/Accessibility.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"
#include "search/VisibleWindow.h"

namespace tarvolen {

// The applications behind `windows` that keep every window closed to accessibility, once each, in
// the windows' order. Asks each process over accessibility: main thread or background, never both.
std::vector<ClosedApplication> findClosedApplications(Accessibility& ax, Workspace& workspace,
                                                      const std::vector<VisibleWindow>& windows);

}  // namespace tarvolen
