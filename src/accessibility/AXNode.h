#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/Accessibility.h"
#include "platform/ProcessID.h"

namespace tarvolen {

// One element of another process that carries text, as the tree walk found it.
struct AXNode {
  AXElement element;
  ProcessID pid = 0;
  std::optional<std::string> value;
  std::vector<std::string> labels;  // title, then description
  Rect frame;
  Rect clip;         // the visible part of the element's window and scroll areas
  Rect windowFrame;  // the window the element was reached through
};

}  // namespace tarvolen
