#pragma once

#include <memory>

#include "geometry/Geometry.h"
#include "platform/TextRecognizer.h"
#include "text/Folding.h"

namespace tarvolen {

// One recognised line of a display.
struct OCRLine {
  std::shared_ptr<const TextCandidate> candidate;
  Rect displayFrame;  // global top-left space
  // The candidate's string folded once, where the line is made; absent, the matcher folds it.
  std::shared_ptr<const FoldedText> folded = nullptr;

  // The same candidate object, not merely the same text; the folded text follows from it.
  bool operator==(const OCRLine& other) const {
    return candidate == other.candidate && displayFrame == other.displayFrame;
  }
};

}  // namespace tarvolen
