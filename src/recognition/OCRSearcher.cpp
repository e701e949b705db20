#include "recognition/OCRSearcher.h"

#include <utility>

#include "recognition/Fingerprint.h"

namespace tarvolen {
namespace {

// The line is folded once here; every search pass over it reuses that.
OCRLine recognisedLine(std::shared_ptr<const TextCandidate> candidate, const Rect& displayFrame) {
  auto folded = std::make_shared<const FoldedText>(foldText(candidate->string()));
  return OCRLine{std::move(candidate), displayFrame, std::move(folded)};
}

}  // namespace

struct OCRSearcher::Scan {
  std::function<void(std::vector<OCRLine>)> completion;
  std::vector<ShareableDisplay> displays;
  std::vector<ShareableApplication> excluded;
  std::size_t next = 0;
  std::vector<OCRLine> lines;
};

OCRSearcher::OCRSearcher(Runtime& runtime, ScreenCapture& capture, Screens& screens,
                         TextRecognizer& recognizer, ProcessID ownProcessIdentifier,
                         OCRSearcherCache& cache)
    : runtime_(runtime),
      capture_(capture),
      screens_(screens),
      recognizer_(recognizer),
      ownProcessIdentifier_(ownProcessIdentifier),
      cache_(cache) {}

DispatchQueue& OCRSearcher::queue() {
  return runtime_.globalQueue(QualityOfService::userInitiated);
}

const TextRecognitionRequest& OCRSearcher::recognitionRequest() {
  static const TextRecognitionRequest request{
      RecognitionLevel::accurate, {"tr-TR", "en-US"}, true, 1};
  return request;
}

Rect OCRSearcher::convertNormalizedBox(const Rect& box, const Rect& displayFrame) {
  Rect b = box.standardized();
  Rect d = displayFrame.standardized();
  return Rect(d.minX() + b.minX() * d.width(), d.minY() + (1 - b.maxY()) * d.height(),
              b.width() * d.width(), b.height() * d.height());
}

double OCRSearcher::backingScale(DisplayID display) {
  for (const auto& screen : screens_.screens())
    if (screen.displayID == display) return screen.backingScaleFactor;
  return 2;
}

OCRSearcher::Candidates OCRSearcher::recognizeText(const Image& image) {
  Candidates candidates;
  for (auto& candidate : recognizer_.recognize(image, recognitionRequest()))
    if (candidate) candidates.push_back(std::move(candidate));
  return candidates;
}

void OCRSearcher::captureFingerprint(
    const ContentFilter& filter, const ShareableDisplay& display,
    std::function<void(std::optional<std::vector<std::uint8_t>>)> completion) {
  int height = fingerprintHeight(display.width, display.height);
  capture_.captureImage(filter, StreamConfiguration{fingerprintWidth, height, false},
                        [height, completion = std::move(completion)](std::optional<Image> image) {
                          if (!image) return completion(std::nullopt);
                          completion(grayThumbnail(*image, fingerprintWidth, height));
                        });
}

void OCRSearcher::recognizeScreens(std::function<void(std::vector<OCRLine>)> completion) {
  auto scan = std::make_shared<Scan>();
  scan->completion = std::move(completion);
  queue().async([this, scan] {
    // Without permission nothing is captured, and nobody is asked.
    if (!capture_.preflightAccess()) return scan->completion({});
    capture_.getShareableContent(false, true,
                                 [this, scan](std::optional<ShareableContent> content) {
                                   queue().async([this, scan, content = std::move(content)] {
                                     if (!content) return scan->completion({});
                                     scan->displays = content->displays;
                                     for (const auto& app : content->applications)
                                       if (app.processID == ownProcessIdentifier_)
                                         scan->excluded.push_back(app);
                                     continueScan(scan);
                                   });
                                 });
  });
}

void OCRSearcher::continueScan(std::shared_ptr<Scan> scan) {
  if (scan->next >= scan->displays.size()) {
    auto lines = std::move(scan->lines);
    return scan->completion(std::move(lines));
  }
  const ShareableDisplay& display = scan->displays[scan->next];
  ContentFilter filter{display, scan->excluded};
  captureFingerprint(filter, display, [this, scan, filter](auto fingerprint) {
    queue().async([this, scan, filter, fingerprint = std::move(fingerprint)]() mutable {
      const ShareableDisplay& display = filter.display;
      if (fingerprint) {
        auto entry = cache_.lookup(display.displayID);
        if (entry && !fingerprintsDiffer(entry->fingerprint, *fingerprint)) {
          // The content is unchanged but the display may have moved since: box on today's frame.
          for (auto& line : entry->lines)
            scan->lines.push_back(OCRLine{line.candidate, display.frame, line.folded});
          return finishDisplay(scan);
        }
      }
      captureInFull(scan, std::move(filter), std::move(fingerprint));
    });
  });
}

void OCRSearcher::captureInFull(std::shared_ptr<Scan> scan, ContentFilter filter,
                                std::optional<std::vector<std::uint8_t>> fingerprint) {
  const ShareableDisplay& display = filter.display;
  double scale = backingScale(display.displayID);
  StreamConfiguration configuration{static_cast<int>(display.width * scale),
                                    static_cast<int>(display.height * scale), false};
  capture_.captureImage(
      filter, configuration,
      [this, scan, display,
       fingerprint = std::move(fingerprint)](std::optional<Image> image) mutable {
        queue().async([this, scan, display, fingerprint = std::move(fingerprint),
                       image = std::move(image)]() mutable {
          // A failed capture leaves this display out and its cache entry as it was.
          if (!image) return finishDisplay(scan);
          std::vector<OCRLine> lines;
          for (auto& candidate : recognizeText(*image))
            lines.push_back(recognisedLine(std::move(candidate), display.frame));
          image.reset();  // the screenshot is not kept beyond its recognition
          scan->lines.insert(scan->lines.end(), lines.begin(), lines.end());
          if (fingerprint) cache_.store(display.displayID, Cached{std::move(*fingerprint), lines});
          finishDisplay(scan);
        });
      });
}

void OCRSearcher::finishDisplay(std::shared_ptr<Scan> scan) {
  ++scan->next;
  continueScan(std::move(scan));
}

std::vector<Match> OCRSearcher::matchOCRLines(const FoldedQuery& query,
                                              const std::vector<OCRLine>& lines) {
  std::vector<Match> matches;
  for (const auto& line : lines) {
    if (!line.candidate) continue;
    const std::string& text = line.candidate->string();
    auto ranges = line.folded ? findOccurrences(query, *line.folded, maximumHitsPerLine)
                              : findOccurrences(query, text, maximumHitsPerLine);
    for (TextRange range : ranges) {
      auto box = line.candidate->boundingBox(range);
      if (!box || box->isNull()) continue;
      Rect rect = convertNormalizedBox(*box, line.displayFrame);
      Match match;
      match.rect =
          Rect(rect.origin.x - 2, rect.origin.y - 2, rect.size.width + 4, rect.size.height + 4);
      match.source = Match::Source::ocr;
      match.isOffscreen = false;
      match.isPrecise = true;
      matches.push_back(std::move(match));
    }
  }
  return matches;
}

}  // namespace tarvolen
