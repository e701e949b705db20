#pragma once

#include "platform/Accessibility.h"
#include "platform/ProcessID.h"

namespace tarvolen {

// True for an application that lists windows but lets nothing inside any of them be read: a
// Chromium-based browser or an Electron application started without renderer accessibility, which
// nothing from outside can switch on afterwards.
bool showsOnlyEmptyWindows(Accessibility& ax, ProcessID pid);

}  // namespace tarvolen
