#pragma once

#include <cstddef>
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
  // Place among the hits of the same element, in text order, and how many that element has, so
  // that a rescan finds the same occurrence again.
  std::size_t occurrenceIndex = 0;
  std::size_t occurrenceCount = 1;
  // The matched characters in the element's value (UTF-16), where they were boxed exactly.
  std::optional<AXRange> textRange;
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
