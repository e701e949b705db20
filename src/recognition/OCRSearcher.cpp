#include "recognition/OCRSearcher.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "recognition/Fingerprint.h"

namespace tarvolen {
namespace {

// The line is folded once here; every search pass over it reuses that.
OCRLine recognisedLine(std::shared_ptr<const TextCandidate> candidate, const Rect& displayFrame) {
  auto folded = std::make_shared<const FoldedText>(foldText(candidate->string()));
  return OCRLine{std::move(candidate), displayFrame, std::move(folded)};
}

// The cells of a fingerprint `rows` high under the lines, within rows [top, bottom); nothing
// when a line has no box.
std::optional<std::vector<CellBox>> cellsOf(const std::vector<OCRLine>& lines, int rows, int top,
                                            int bottom) {
  std::vector<CellBox> cells;
  for (const auto& line : lines) {
    if (!line.candidate) continue;
    auto box = line.candidate->boundingBox(TextRange{0, line.candidate->string().size()});
    if (!box || box->isNull()) return std::nullopt;
    Rect b = box->standardized();
    // Widened by a few letters, so that text typed at either end still counts as the line's.
    constexpr int typed = 8;
    CellBox c{static_cast<int>(std::floor(b.minX() * fingerprintWidth)) - typed,
              static_cast<int>(std::floor((1 - b.maxY()) * rows)),
              static_cast<int>(std::ceil(b.maxX() * fingerprintWidth)) + typed,
              static_cast<int>(std::ceil((1 - b.minY()) * rows))};
    c.top = std::max(c.top, top);
    c.bottom = std::min(c.bottom, bottom);
    if (c.top < c.bottom && c.left < c.right) cells.push_back(c);
  }
  return cells;
}

// The cells under the band's own last-read lines and under its neighbours' lines; nothing when one
// of its own lines has no box.
std::optional<std::pair<std::vector<CellBox>, std::vector<CellBox>>> lineCells(
    const OCRSearcherCache::Cached& entry, std::size_t band, std::size_t count, int rows) {
  auto [first, last] = fingerprintRowsOfBand(rows, static_cast<int>(band), static_cast<int>(count));
  auto mine = cellsOf(entry.bands[band].lines, rows, first, last);
  if (!mine) return std::nullopt;
  std::vector<CellBox> others;
  for (std::size_t j : {band - 1, band + 1}) {
    if (j >= count) continue;  // also band − 1 of band 0
    auto [top, bottom] = fingerprintRowsOfBand(rows, static_cast<int>(j), static_cast<int>(count));
    // Only where that band's own fingerprint sees the change.
    if (auto cells = cellsOf(entry.bands[j].lines, rows, top, bottom))
      others.insert(others.end(), cells->begin(), cells->end());
  }
  return std::pair{std::move(*mine), std::move(others)};
}

// Whether the band changed beyond its neighbours' lines; without the boxes of its own lines,
// whether it changed at all.
bool bandChanged(const OCRSearcherCache::Cached& entry, std::size_t band, std::size_t count,
                 int rows, const std::vector<std::uint8_t>& stored,
                 const std::vector<std::uint8_t>& fresh) {
  auto cells = lineCells(entry, band, count, rows);
  if (!cells) return true;
  return tarvolen::bandChanged(stored, fresh, rows, static_cast<int>(band), static_cast<int>(count),
                               cells->first, cells->second);
}

// A line's rows as fractions of the display's height from the top; nothing without a box.
std::optional<std::pair<double, double>> rowsOf(const OCRLine& line) {
  if (!line.candidate) return std::nullopt;
  auto box = line.candidate->boundingBox(TextRange{0, line.candidate->string().size()});
  if (!box || box->isNull()) return std::nullopt;
  Rect b = box->standardized();
  return std::pair{1 - b.maxY(), 1 - b.minY()};
}

// The summed widths of the lines' boxes, as a share of the display's width.
double inkWidth(const std::vector<OCRLine>& lines) {
  double width = 0;
  for (const auto& line : lines) {
    if (!line.candidate) continue;
    auto box = line.candidate->boundingBox(TextRange{0, line.candidate->string().size()});
    if (box && !box->isNull()) width += box->standardized().width();
  }
  return width;
}

// The rows of a changed band to read again (fractions of the display's height): those where its
// fingerprint changed, grown to hold every last-read line they touch whole, so that the band's
// other lines keep their reading. Nothing (the whole band) when that is more than half of it or a
// line has no box.
std::optional<std::pair<double, double>> partToRead(const OCRSearcherCache::Cached& entry,
                                                    std::size_t band, std::size_t count, int rows,
                                                    const std::vector<std::uint8_t>& stored,
                                                    const std::vector<std::uint8_t>& fresh) {
  auto cells = lineCells(entry, band, count, rows);
  if (!cells) return std::nullopt;
  auto changed = changedRows(stored, fresh, rows, static_cast<int>(band), static_cast<int>(count),
                             cells->first, cells->second);
  if (!changed) return std::nullopt;
  const double bandTop = static_cast<double>(band) / static_cast<double>(count);
  const double bandBottom = static_cast<double>(band + 1) / static_cast<double>(count);
  // A fingerprint cell averages its pixels: ink anywhere in the cell's rows may have moved it.
  double top = std::max(bandTop, changed->first / static_cast<double>(rows));
  double bottom = std::min(bandBottom, changed->second / static_cast<double>(rows));
  for (bool grown = true; grown;) {
    grown = false;
    for (const auto& line : entry.bands[band].lines) {
      auto span = rowsOf(line);
      if (!span) return std::nullopt;
      if (span->second <= top || span->first >= bottom) continue;
      double newTop = std::max(bandTop, std::min(top, span->first));
      double newBottom = std::min(bandBottom, std::max(bottom, span->second));
      grown = grown || newTop < top || newBottom > bottom;
      top = newTop;
      bottom = newBottom;
    }
  }
  if (bottom <= top || bottom - top > (bandBottom - bandTop) / 2) return std::nullopt;
  return std::pair{top, bottom};
}

}  // namespace

struct OCRSearcher::DisplayScan {
  ShareableDisplay display;
  ContentFilter filter;
  std::size_t bands = 1;
  std::vector<std::vector<std::uint8_t>> fingerprints;  // per band; empty without a fingerprint
  std::vector<std::vector<OCRLine>> lines;              // per band, as this scan knows them
  std::vector<std::vector<OCRLine>> lastReading;        // per changed band until it is read again
  // Per band: the rows to read again when not the whole band (fractions of the display height).
  std::vector<std::optional<std::pair<double, double>>> parts;
  std::vector<std::size_t> changed;  // bands to read, in reading order
};

struct OCRSearcher::Scan {
  UnreadParts unread = UnreadParts::leftOut;
  Lines progress;
  Lines completion;
  std::optional<Point> focus;
  std::vector<ShareableApplication> excluded;
  std::vector<DisplayScan> displays;  // in the order the capture lists them
  std::vector<std::size_t> order;     // the display under the focus first
  std::size_t next = 0;
  // Band results arrive from the recogniser's workers.
  std::mutex lock;

  // What is known at the end of the scan; in a part, with the last reading of the bands not read
  // again yet when asked for.
  std::vector<OCRLine> knownLines(bool isPart = false) const {
    std::vector<OCRLine> all;
    const bool withLastReading = isPart && unread == UnreadParts::asLastRead;
    for (const auto& display : displays)
      for (std::size_t band = 0; band < display.lines.size(); ++band) {
        const auto& lines = withLastReading && band < display.lastReading.size() &&
                                    !display.lastReading[band].empty()
                                ? display.lastReading[band]
                                : display.lines[band];
        all.insert(all.end(), lines.begin(), lines.end());
      }
    return all;
  }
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

int OCRSearcher::bandCount(int displayHeight) {
  return std::max(1, static_cast<int>(std::lround(displayHeight / bandHeight)));
}

std::vector<std::size_t> OCRSearcher::readingOrder(int count, std::optional<double> row) {
  std::vector<std::size_t> order;
  if (count <= 0) return order;
  int first = row ? std::clamp(static_cast<int>(std::floor(*row * count)), 0, count - 1) : 0;
  order.push_back(static_cast<std::size_t>(first));
  for (int d = 1; d < count; ++d) {
    if (row && first - d >= 0) order.push_back(static_cast<std::size_t>(first - d));
    if (first + d < count) order.push_back(static_cast<std::size_t>(first + d));
  }
  return order;
}

void OCRSearcher::recognizeScreens(UnreadParts unread, Lines progress, Lines completion) {
  auto scan = std::make_shared<Scan>();
  scan->unread = unread;
  scan->progress = std::move(progress);
  scan->completion = std::move(completion);
  if (focusSource_) scan->focus = focusSource_();
  queue().async([this, scan] {
    // Without permission nothing is captured, and nobody is asked.
    if (!capture_.preflightAccess()) return scan->completion({});
    capture_.getShareableContent(
        false, true, [this, scan](std::optional<ShareableContent> content) {
          queue().async([this, scan, content = std::move(content)] {
            if (!content) return scan->completion({});
            for (const auto& app : content->applications)
              if (app.processID == ownProcessIdentifier_) scan->excluded.push_back(app);
            for (const auto& display : content->displays) {
              DisplayScan target;
              target.display = display;
              target.filter = ContentFilter{display, scan->excluded};
              bool focused = scan->focus && display.frame.standardized().contains(*scan->focus);
              auto at = focused ? scan->order.begin() : scan->order.end();
              scan->order.insert(at, scan->displays.size());
              scan->displays.push_back(std::move(target));
            }
            takeFingerprints(scan);
          });
        });
  });
}

// Every display's fingerprint before any reading, so that the first lines handed on already hold
// every unchanged band of every display.
void OCRSearcher::takeFingerprints(std::shared_ptr<Scan> scan) {
  if (scan->next >= scan->displays.size()) {
    scan->next = 0;
    return readChangedBands(std::move(scan));
  }
  DisplayScan& target = scan->displays[scan->next];
  captureFingerprint(target.filter, target.display, [this, scan](auto fingerprint) {
    queue().async([this, scan, fingerprint = std::move(fingerprint)]() mutable {
      planDisplay(*scan, scan->displays[scan->next], std::move(fingerprint));
      ++scan->next;
      takeFingerprints(scan);
    });
  });
}

void OCRSearcher::planDisplay(Scan& scan, DisplayScan& target,
                              std::optional<std::vector<std::uint8_t>> fingerprint) {
  const ShareableDisplay& display = target.display;
  const std::size_t count = static_cast<std::size_t>(bandCount(display.height));
  target.bands = count;
  target.lines.assign(count, {});
  target.lastReading.assign(count, {});
  target.parts.assign(count, std::nullopt);
  target.fingerprints.assign(count, {});
  // Without a fingerprint the cache is neither used nor updated.
  auto entry = fingerprint ? cache_.lookup(display.displayID) : std::nullopt;
  if (entry && entry->bands.size() != count) entry.reset();
  Rect frame = display.frame.standardized();
  std::optional<double> row;
  if (scan.focus && frame.contains(*scan.focus) && frame.height() > 0)
    row = (scan.focus->y - frame.minY()) / frame.height();
  for (std::size_t band : readingOrder(static_cast<int>(count), row)) {
    if (fingerprint)
      target.fingerprints[band] =
          bandFingerprint(*fingerprint, static_cast<int>(band), static_cast<int>(count));
    const OCRSearcherCache::Band* stored = entry ? &entry->bands[band] : nullptr;
    bool changed = !stored || stored->fingerprint.empty() ||
                   fingerprintsDiffer(stored->fingerprint, target.fingerprints[band]);
    const int rows = fingerprint ? static_cast<int>(fingerprint->size() / fingerprintWidth) : 0;
    if (changed && stored && !stored->fingerprint.empty()) {
      changed =
          bandChanged(*entry, band, count, rows, stored->fingerprint, target.fingerprints[band]);
      if (changed)
        target.parts[band] =
            partToRead(*entry, band, count, rows, stored->fingerprint, target.fingerprints[band]);
    }
    // The content (or its last reading) may have moved with the display since: box on today's
    // frame.
    auto& lines = changed ? target.lastReading[band] : target.lines[band];
    if (stored)
      for (const auto& line : stored->lines)
        lines.push_back(OCRLine{line.candidate, display.frame, line.folded});
    if (changed) target.changed.push_back(band);
  }
}

void OCRSearcher::readChangedBands(std::shared_ptr<Scan> scan) {
  while (scan->next < scan->order.size() && scan->displays[scan->order[scan->next]].changed.empty())
    ++scan->next;
  if (scan->next >= scan->order.size()) {
    std::lock_guard lock(scan->lock);
    return scan->completion(scan->knownLines());
  }
  std::size_t index = scan->order[scan->next];
  const DisplayScan& target = scan->displays[index];
  double scale = backingScale(target.display.displayID);
  StreamConfiguration configuration{static_cast<int>(target.display.width * scale),
                                    static_cast<int>(target.display.height * scale), false};
  capture_.captureImage(target.filter, configuration,
                        [this, scan, index](std::optional<Image> image) mutable {
                          queue().async([this, scan, index, image = std::move(image)]() mutable {
                            // A failed capture leaves the changed bands out and their cache entries
                            // as they were.
                            if (image) readBands(scan, index, std::move(*image));
                            ++scan->next;
                            readChangedBands(scan);
                          });
                        });
}

void OCRSearcher::readBands(std::shared_ptr<Scan> scan, std::size_t index, Image image) {
  DisplayScan& target = scan->displays[index];
  auto count = static_cast<std::int64_t>(target.bands);
  auto wholeBand = [&](std::size_t band) {
    return ImageBand{static_cast<int>(image.height * static_cast<std::int64_t>(band) / count),
                     static_cast<int>(image.height * static_cast<std::int64_t>(band + 1) / count)};
  };
  std::vector<ImageBand> rows;
  for (std::size_t band : target.changed) {
    ImageBand whole = wholeBand(band);
    if (const auto& part = target.parts[band]) {
      int top = static_cast<int>(std::floor(part->first * image.height));
      int bottom = static_cast<int>(std::ceil(part->second * image.height));
      whole = ImageBand{std::clamp(top, whole.top, whole.bottom),
                        std::clamp(bottom, whole.top, whole.bottom)};
    }
    rows.push_back(whole);
  }
  std::mutex againLock;
  std::vector<std::size_t> again;  // bands read in part whose lines came back cut short
  auto take = [&](std::size_t band, TextRecognizer::Candidates found, bool inPart) {
    std::vector<OCRLine> lines;
    for (auto& candidate : found)
      if (candidate) lines.push_back(recognisedLine(std::move(candidate), target.display.frame));
    // Read in part: the band's lines outside that part keep their last reading.
    if (inPart) {
      const double fresh = inkWidth(lines);
      const auto& part = *target.parts[band];
      std::vector<OCRLine> replaced;
      for (const auto& line : target.lastReading[band]) {
        auto span = rowsOf(line);
        double middle = span ? (span->first + span->second) / 2 : part.first;
        (middle < part.first || middle >= part.second ? lines : replaced).push_back(line);
      }
      // Tesseract reads a line on a strip of its own rows less surely than within its band (a
      // caret blinking in a text line once lost the line's last three words that way), so a line
      // that comes back much narrower is read again with its band, and that reading stands.
      if (fresh < 0.8 * inkWidth(replaced)) {
        std::lock_guard lock(againLock);
        again.push_back(band);
        return;
      }
      std::stable_sort(lines.begin(), lines.end(), [](const OCRLine& a, const OCRLine& b) {
        auto ra = rowsOf(a), rb = rowsOf(b);
        return (ra ? ra->first : 0) < (rb ? rb->first : 0);
      });
    }
    if (!target.fingerprints[band].empty())
      cache_.storeBand(target.display.displayID, band, target.bands,
                       OCRSearcherCache::Band{target.fingerprints[band], lines});
    std::lock_guard lock(scan->lock);
    target.lines[band] = std::move(lines);
    target.lastReading[band].clear();
    scan->progress(scan->knownLines(true));
  };
  recognizer_.recognizeBands(image, recognitionRequest(), rows,
                             [&](std::size_t k, TextRecognizer::Candidates found) {
                               if (k >= target.changed.size()) return;
                               std::size_t band = target.changed[k];
                               take(band, std::move(found), target.parts[band].has_value());
                             });
  if (!again.empty()) {
    std::vector<ImageBand> whole;
    for (std::size_t band : again) whole.push_back(wholeBand(band));
    recognizer_.recognizeBands(image, recognitionRequest(), whole,
                               [&](std::size_t k, TextRecognizer::Candidates found) {
                                 if (k < again.size()) take(again[k], std::move(found), false);
                               });
  }
  // The screenshot is not kept beyond its recognition: `image` ends here.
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
