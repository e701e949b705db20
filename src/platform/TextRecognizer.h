#pragma once

#include <functional>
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

// Rows [top, bottom) of an image, in its pixels.
struct ImageBand {
  int top = 0;
  int bottom = 0;
  bool operator==(const ImageBand&) const = default;
};

// On-device text recognition of one image.
class TextRecognizer {
 public:
  using Candidates = std::vector<std::shared_ptr<const TextCandidate>>;
  using BandDone = std::function<void(std::size_t band, Candidates lines)>;

  virtual ~TextRecognizer() = default;
  // The top candidate of every recognised line, in the recogniser's order. Blocks the calling
  // background thread; a failure yields what was recognised, normally nothing. Safe from any
  // thread.
  virtual Candidates recognize(const Image& image, const TextRecognitionRequest& request) = 0;

  // Reads the bands of the image, taken up in the order given, and hands each band's lines (those
  // whose middle lies in its rows, boxed in the whole image) to `bandDone` as soon as that band is
  // read, one call at a time, from any thread. Returns once every band is done. This default reads
  // the whole image once and sorts its lines into the bands.
  virtual void recognizeBands(const Image& image, const TextRecognitionRequest& request,
                              const std::vector<ImageBand>& bands, const BandDone& bandDone);
};

// The band whose rows hold the middle of the line, or nothing when it lies in none or the line
// has no box.
std::optional<std::size_t> bandOfLine(const TextCandidate& line, int imageHeight,
                                      const std::vector<ImageBand>& bands);

}  // namespace tarvolen
