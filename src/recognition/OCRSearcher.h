#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ProcessID.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"
#include "platform/TextRecognizer.h"
#include "recognition/OCRLine.h"
#include "recognition/OCRSearcherCache.h"
#include "runtime/Runtime.h"
#include "search/ScreenReader.h"

namespace tarvolen {

// Captures and recognises the displays, reusing the last recognition of a display whose fingerprint
// has not changed, and boxes query occurrences in recognised lines. The searcher and the services
// it is given must outlive every scan it starts.
class OCRSearcher final : public ScreenReader {
 public:
  using Cached = OCRSearcherCache::Cached;
  using Candidates = std::vector<std::shared_ptr<const TextCandidate>>;

  OCRSearcher(Runtime& runtime, ScreenCapture& capture, Screens& screens,
              TextRecognizer& recognizer, ProcessID ownProcessIdentifier,
              OCRSearcherCache& cache = OCRSearcherCache::shared());

  // Displays one after another on a background queue; `completion` runs once, on that queue.
  void recognizeScreens(std::function<void(std::vector<OCRLine>)> completion) override;
  std::vector<Match> matchOCRLines(const FoldedQuery& query,
                                   const std::vector<OCRLine>& lines) override;

  // The backing scale factor of the screen with that number; 2 when no screen has it.
  double backingScale(DisplayID display);
  // Blocks the calling background thread for the whole recognition.
  Candidates recognizeText(const Image& image);
  // The display's gray fingerprint, or nothing when it cannot be captured.
  void captureFingerprint(const ContentFilter& filter, const ShareableDisplay& display,
                          std::function<void(std::optional<std::vector<std::uint8_t>>)> completion);

  static const TextRecognitionRequest& recognitionRequest();
  // A normalised box (bottom-left origin) on a display frame, in the global top-left space.
  static Rect convertNormalizedBox(const Rect& box, const Rect& displayFrame);

  // Occurrences boxed per line.
  static constexpr std::size_t maximumHitsPerLine = 50;

 private:
  struct Scan;
  void continueScan(std::shared_ptr<Scan> scan);
  void captureInFull(std::shared_ptr<Scan> scan, ContentFilter filter,
                     std::optional<std::vector<std::uint8_t>> fingerprint);
  void finishDisplay(std::shared_ptr<Scan> scan);
  DispatchQueue& queue();

  Runtime& runtime_;
  ScreenCapture& capture_;
  Screens& screens_;
  TextRecognizer& recognizer_;
  ProcessID ownProcessIdentifier_;
  OCRSearcherCache& cache_;
};

}  // namespace tarvolen
