#pragma once

#include <optional>

#include "geometry/Geometry.h"
#include "platform/Accessibility.h"
#include "platform/ProcessID.h"
#include "text/TextRange.h"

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
  // Which characters of the element's texts an accessibility hit stands for: text 0 is the value,
  // the labels follow. Kept so that a report names this occurrence, not a neighbour.
  struct Occurrence {
    std::size_t text = 0;
    TextRange range;
    bool operator==(const Occurrence&) const = default;
  };
  std::optional<Occurrence> occurrence;

  bool operator==(const Match&) const = default;
};

}  // namespace tarvolen
