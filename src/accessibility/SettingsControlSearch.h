#pragma once

#include <optional>

#include "accessibility/AXNode.h"
#include "platform/Accessibility.h"
#include "platform/ProcessID.h"
#include "runtime/Clock.h"
#include "text/Folding.h"

namespace tarvolen {

// Finds a control of an opened settings pane by its text, depth first and without the walk's
// budget of elements: a slow toolkit (GTK 4 answers a few hundred requests a second) keeps a
// pane's controls deeper than a walk of the whole screen gets in time. Gives the node of the first
// element, up to 24 levels below a window, that holds the query in its value, title or description
// and has a box, or of the first such element inside it, made as the walk makes nodes; none when
// nothing is found within `timeBudget`.
// Hidden elements and elements of no size are not entered. When nothing shown holds the query but a
// notebook page not shown does, that page's tab is picked (the tab group's "AXSelectedRows") and
// the window is searched once more; a page that shows only later is found at the next call.
std::optional<AXNode> findSettingsControl(Accessibility& ax, Clock& clock, ProcessID pid,
                                          const FoldedQuery& query, double timeBudget);

}  // namespace tarvolen
