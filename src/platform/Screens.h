#pragma once

#include <vector>

#include "geometry/Geometry.h"
#include "platform/ScreenCapture.h"

namespace tarvolen {

// One screen as the platform's screen list describes it.
struct ScreenDescription {
  DisplayID displayID = 0;        // "NSScreenNumber"
  Rect frame;                     // bottom-left screen space, points
  Rect visibleFrame;              // the frame without panels and docks, bottom-left screen space
  double backingScaleFactor = 1;  // pixels per point
  bool operator==(const ScreenDescription&) const = default;
};

class Screens {
 public:
  virtual ~Screens() = default;
  // The first entry is the primary screen; empty when the platform reports none.
  virtual std::vector<ScreenDescription> screens() = 0;
};

}  // namespace tarvolen
