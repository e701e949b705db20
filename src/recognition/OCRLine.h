#pragma once

#include <memory>

#include "geometry/Geometry.h"
#include "platform/TextRecognizer.h"

namespace tarvolen {

// One recognised line of a display.
struct OCRLine {
  std::shared_ptr<const TextCandidate> candidate;
  Rect displayFrame;  // global top-left space

  // The same candidate object, not merely the same text.
  bool operator==(const OCRLine&) const = default;
};

}  // namespace tarvolen
