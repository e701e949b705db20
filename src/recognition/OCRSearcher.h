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

// Captures and recognises the displays in horizontal bands, reusing the last recognition of every
// band whose fingerprint has not changed, and boxes query occurrences in recognised lines. Changed
// bands are read nearest the place the user looks first, and each one's lines are handed on as soon
// as it is read. The searcher and the services it is given must outlive every scan it starts.
class OCRSearcher final : public ScreenReader {
 public:
  using Cached = OCRSearcherCache::Cached;
  using Candidates = std::vector<std::shared_ptr<const TextCandidate>>;

  OCRSearcher(Runtime& runtime, ScreenCapture& capture, Screens& screens,
              TextRecognizer& recognizer, ProcessID ownProcessIdentifier,
              OCRSearcherCache& cache = OCRSearcherCache::shared());

  // Where the user looks (the pointer), in the global top-left space; asked on the main thread at
  // the start of every scan.
  using FocusSource = std::function<std::optional<Point>()>;

  // Every display's fingerprint first, then the changed bands display by display, the display
  // under the focus first; callbacks run on the background queue or a recogniser's worker. The
  // last reading of a changed band is its cached one; the completion never holds it.
  void recognizeScreens(UnreadParts unread, Lines progress, Lines completion) override;
  void setFocusSource(FocusSource source) { focusSource_ = std::move(source); }
  std::vector<Match> matchOCRLines(const FoldedQuery& query,
                                   const std::vector<OCRLine>& lines) override;

  // The backing scale factor of the screen with that number; 2 when no screen has it.
  double backingScale(DisplayID display);
  // The display's gray fingerprint, or nothing when it cannot be captured.
  void captureFingerprint(const ContentFilter& filter, const ShareableDisplay& display,
                          std::function<void(std::optional<std::vector<std::uint8_t>>)> completion);

  static const TextRecognitionRequest& recognitionRequest();
  // A normalised box (bottom-left origin) on a display frame, in the global top-left space.
  static Rect convertNormalizedBox(const Rect& box, const Rect& displayFrame);

  // Occurrences boxed per line.
  static constexpr std::size_t maximumHitsPerLine = 50;
  // The height of a band in points: an eighth of a full-HD display, so that the first band is read
  // within a fraction of the whole display's time.
  static constexpr double bandHeight = 135;
  static int bandCount(int displayHeight);
  // Bands in reading order: the one holding `row` (a fraction of the height from the top) first,
  // then outwards, the upper one first on a tie; top to bottom without a row.
  static std::vector<std::size_t> readingOrder(int count, std::optional<double> row);

 private:
  struct Scan;
  struct DisplayScan;
  void takeFingerprints(std::shared_ptr<Scan> scan);
  void planDisplay(Scan& scan, DisplayScan& target,
                   std::optional<std::vector<std::uint8_t>> fingerprint);
  void readChangedBands(std::shared_ptr<Scan> scan);
  void readBands(std::shared_ptr<Scan> scan, std::size_t index, Image image);
  DispatchQueue& queue();

  Runtime& runtime_;
  ScreenCapture& capture_;
  Screens& screens_;
  TextRecognizer& recognizer_;
  ProcessID ownProcessIdentifier_;
  OCRSearcherCache& cache_;
  FocusSource focusSource_;
};

}  // namespace tarvolen
