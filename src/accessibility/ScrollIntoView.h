#pragma once

#include <optional>

#include "platform/Accessibility.h"
#include "runtime/Clock.h"

namespace tarvolen {

// The nearest ancestor (1 to 12 levels up; not the element itself) whose role is "AXScrollArea".
std::optional<AXElement> enclosingScrollArea(Accessibility& ax, const AXElement& element);

// Whether the element is more than 2 points in each direction and lies vertically inside the area,
// with a tolerance of 1 point. False when either frame cannot be read.
bool isVisibleInScrollArea(Accessibility& ax, const AXElement& element, const AXElement& area);

// "AXContentSize"'s height, else the vertical spread of the children's frames.
std::optional<double> contentHeight(Accessibility& ax, const AXElement& area);

// Brings the element into view inside its scroll area: asks the application to scroll the element
// and up to two ancestors, then moves the vertical scroll bar itself. After a request it waits
// until the element shows and has stopped moving. Blocks, sleeping on the clock between attempts;
// reports nothing (the caller rescans).
void scrollIntoView(Accessibility& ax, Clock& clock, const AXElement& target);

}  // namespace tarvolen
