/*
 * Boxes text ranges and answers recognitions from what the test set up. Requests are recorded
 * under the lock, but the answer function and the inherited band reading run outside it, so they
 * can call recognize, which takes the same lock.
 */
#include "backends/fake/FakeTextRecognizer.h"

namespace tarvolen::fake {

std::optional<Rect> FakeTextCandidate::boundingBox(TextRange range) const {
  auto it = boxes_.find({range.begin, range.end});
  if (it != boxes_.end()) return it->second;
  // Also rules out an empty text, so the division below never has a zero divisor.
  if (range.begin >= range.end || range.end > text_.size()) return std::nullopt;
  // A 10-byte text 200 wide gives 20 per byte: bytes 2 to 5 start 40 from the left edge and span
  // 60.
  double share = lineBox_.width() / static_cast<double>(text_.size());
  return Rect(lineBox_.minX() + share * static_cast<double>(range.begin), lineBox_.minY(),
              share * static_cast<double>(range.size()), lineBox_.height());
}

FakeTextRecognizer::Candidates FakeTextRecognizer::recognize(
    const Image& image, const TextRecognitionRequest& request) {
  std::function<Candidates(const Image&)> answer;
  {
    std::lock_guard lock(mutex_);
    calls.push_back(Call{image.width, image.height, request});
    answer = respond;
  }
  return answer ? answer(image) : Candidates{};
}

void FakeTextRecognizer::recognizeBands(const Image& image, const TextRecognitionRequest& request,
                                        const std::vector<ImageBand>& bands,
                                        const BandDone& bandDone) {
  {
    std::lock_guard lock(mutex_);
    bandCalls.push_back(bands);
  }
  TextRecognizer::recognizeBands(image, request, bands, bandDone);
}

}  // namespace tarvolen::fake
