/*
 * Tells whether an application has windows but no window child with a readable role.
 */
#include "accessibility/EmptyWindows.h"

#include "accessibility/AXElementAttributes.h"

namespace tarvolen {

bool showsOnlyEmptyWindows(Accessibility& ax, ProcessID pid) {
  AXElement application = ax.applicationElement(pid);
  auto windows = elementsOf(ax.copyAttribute(application, kAXWindowsAttribute));
  if (!windows || windows->empty()) return false;
  // One readable role settles it; a window whose children can't be read counts as empty.
  for (const auto& window : *windows)
    for (const auto& child : copyElements(ax, window, kAXChildrenAttribute))
      if (copyString(ax, child, kAXRoleAttribute)) return false;
  return true;
}

}  // namespace tarvolen
