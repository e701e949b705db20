/*
 * Reads the whole image in one pass, then deals the lines out to the bands by their vertical
 * middle.
 */
#include "platform/TextRecognizer.h"

namespace tarvolen {

std::optional<std::size_t> bandOfLine(const TextCandidate& line, int imageHeight,
                                      const std::vector<ImageBand>& bands) {
  auto box = line.boundingBox(TextRange{0, line.string().size()});
  if (!box || box->isNull()) return std::nullopt;
  // The box's origin is at the bottom, so midY 0.75 in an image of 1000 rows gives row 250.
  double middle = (1 - box->standardized().midY()) * imageHeight;  // rows count from the top
  // Where bands overlap, the first match takes the line.
  for (std::size_t i = 0; i < bands.size(); ++i)
    if (middle >= bands[i].top && middle < bands[i].bottom) return i;
  return std::nullopt;
}

void TextRecognizer::recognizeBands(const Image& image, const TextRecognitionRequest& request,
                                    const std::vector<ImageBand>& bands, const BandDone& bandDone) {
  std::vector<Candidates> sorted(bands.size());
  for (auto& line : recognize(image, request)) {
    if (!line) continue;
    if (auto band = bandOfLine(*line, image.height, bands)) sorted[*band].push_back(line);
  }
  // Bands without lines are reported too, with an empty list.
  for (std::size_t i = 0; i < bands.size(); ++i) bandDone(i, std::move(sorted[i]));
}

}  // namespace tarvolen
