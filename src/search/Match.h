#pragma once

#include <optional>

#include "geometry/Geometry.h"
#include "platform/Accessibility.h"
#include "platform/ProcessID.h"

namespace tarvolen {

// One hit, in the global top-left space.
struct Match {
  enum class Source { accessibility, ocr };

  Rect rect;
  Source source = Source::accessibility;
  std::optional<AXElement> element;
  std::optional<ProcessID> pid;
  std::optional<Rect> windowFrame;
  bool isOffscreen = false;
  bool isPrecise = false;

  bool operator==(const Match&) const = default;
};

}  // namespace tarvolen
