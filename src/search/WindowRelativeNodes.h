#pragma once

#include <vector>

#include "accessibility/AXNode.h"
#include "search/VisibleWindow.h"

namespace tarvolen {

// Some toolkits (GTK 4) report positions relative to their window even when asked for screen
// positions. A window of `pid` that agrees with none of its windows on the list, but has the size
// of exactly one of them (or fits inside one with an even shadow margin), is taken as such: its
// nodes are moved to that window and carry it as their window. Windows that agree, or that cannot
// be told apart, are left as they are.
void placeWindowRelativeNodes(std::vector<AXNode>& nodes, ProcessID pid,
                              const std::vector<VisibleWindow>& windows);

}  // namespace tarvolen
