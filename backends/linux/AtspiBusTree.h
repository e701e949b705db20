#pragma once

#include <atspi/atspi-constants.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/AtspiCallBatch.h"
#include "geometry/Geometry.h"
#include "platform/ProcessID.h"

namespace tarvolen::linux_backend {

// Reads of the accessibility tree over our own connection that name other objects: an
// application's children, the children of a big container that are in view, its top-level
// windows, and which application a process is. No libatspi object is made on the way.

// The object paths of an element's children; absent when the application did not answer.
std::optional<std::vector<std::string>> childPaths(const AtspiRoute& route, const std::string& path,
                                                   int timeoutMs);

// The children of a container of `count` children that lie in its visible part (its own extents
// clipped by those of its ancestors up to the nearest scroll pane or window), top first: a child in
// the view's top row is found where the view's share of the container puts it, and its neighbours
// are read down from it while they show, so the cost follows what is in view, not the number of
// children. The scan ends within a bounded time with what it has found (a big GTK container costs
// over a millisecond per child asked for). Where no child in view is found, the first ones.
std::vector<std::string> childPathsInView(const AtspiRoute& route, const std::string& path,
                                          int count, int timeoutMs);

// One child of an application.
struct AtspiTopLevel {
  std::string path;
  AtspiRole role = ATSPI_ROLE_INVALID;
  std::uint64_t states = 0;
  std::optional<Rect> frame;
};

// The application's children with role, states and extents; absent when it did not answer.
std::optional<std::vector<AtspiTopLevel>> topLevels(const AtspiRoute& route, int timeoutMs);

// The window a modal dialog (an "AXSheet") belongs to: the window that holds the dialog's centre
// nearest its own. AT-SPI lists dialogs beside the windows and names no owner.
std::optional<std::size_t> sheetOwner(const std::vector<AtspiTopLevel>& windows, std::size_t sheet);

// The bus name of the application that process `pid` registered; absent when there is none.
std::optional<std::string> applicationBusName(const std::shared_ptr<AtspiBusLinks>& bus,
                                              ProcessID pid, int timeoutMs);

// The process that owns `busName` on the accessibility bus.
std::optional<ProcessID> busNameProcess(const std::shared_ptr<AtspiBusLinks>& bus,
                                        const std::string& busName, int timeoutMs);

}  // namespace tarvolen::linux_backend
