#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/Image.h"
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

enum class RecognitionLevel { accurate = 0, fast = 1 };

struct TextRecognitionRequest {
  RecognitionLevel recognitionLevel = RecognitionLevel::accurate;
  std::vector<std::string> recognitionLanguages;  // BCP 47, most preferred first
  bool usesLanguageCorrection = true;
  int maximumCandidates = 1;  // per line
  bool operator==(const TextRecognitionRequest&) const = default;
};

// On-device text recognition of one image.
class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;
  // The top candidate of every recognised line, in the recogniser's order. Blocks the calling
  // background thread; a failure yields what was recognised, normally nothing. Safe from any
  // thread.
  virtual std::vector<std::shared_ptr<const TextCandidate>> recognize(
      const Image& image, const TextRecognitionRequest& request) = 0;
};

}  // namespace tarvolen
