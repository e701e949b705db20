#pragma once

#include <optional>
#include <string>

#include "geometry/Geometry.h"
#include "text/TextRange.h"

namespace tarvolen {

// One recognised line's top candidate.
class TextCandidate {
 public:
  virtual ~TextCandidate() = default;
  virtual const std::string& string() const = 0;
  // The normalised box (0…1, origin at the image's bottom-left) of a character range of `string()`,
  // or nothing when the recogniser cannot box it.
  virtual std::optional<Rect> boundingBox(TextRange range) const = 0;
};

}  // namespace tarvolen
