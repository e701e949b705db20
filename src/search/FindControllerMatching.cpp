#include <algorithm>
#include <cmath>

#include "search/FindController.h"

namespace tarvolen {

namespace {

constexpr double windowFrameTolerance = 3;
constexpr double coveredShareLimit = 0.4;
constexpr double tallestImpreciseBox = 48;
constexpr double rowTolerance = 4;
constexpr double smallestOrderedBox = 2;
constexpr double sameHitDistance = 6;

bool framesAgree(const Rect& a, const Rect& b) {
  return std::abs(a.minX() - b.minX()) <= windowFrameTolerance &&
         std::abs(a.minY() - b.minY()) <= windowFrameTolerance &&
         std::abs(a.width() - b.width()) <= windowFrameTolerance &&
         std::abs(a.height() - b.height()) <= windowFrameTolerance;
}

bool isOrderedByPosition(const Match& m) {
  return !m.isOffscreen ||
         (m.rect.width() > smallestOrderedBox && m.rect.height() > smallestOrderedBox);
}

}  // namespace

void FindController::performSearch() {
  FoldedQuery folded = foldQuery(query());
  if (folded.size() < shortestQuery) {
    clearSettingsHits();
    matches_.set({});
    currentIndex_.set(std::nullopt);
    overlay_->update({}, std::nullopt);
    return;
  }

  SearchContext context;
  context.windows = visibleWindows_;
  context.folded = std::move(folded);
  context.axNodes = axNodes_;
  context.ocrLines = ocrLines_;
  context.wantsSuggestions = !hidesSettingsHits_;
  context.session = session_;
  const auto& index = currentIndex();
  if (index && *index < matches().size()) context.previousCurrent = matches()[*index];
  if (keepElement_)
    context.anchor = keepElement_;
  else if (context.previousCurrent && context.previousCurrent->element)
    context.anchor = context.previousCurrent->element;
  context.snapshotTime = std::min(axTakenAt_, ocrTakenAt_);

  AccessibilityReader& reader = reader_;
  ScreenReader& screenReader = screenReader_;
  SettingsSearch& settings = settingsSearch_;
  DispatchQueue& main = mainQueue();
  Liveness weak = liveness();
  worker_->async(
      [this, weak, context = std::move(context), &reader, &screenReader, &settings, &main] {
        auto result = computeMatches(context, reader, screenReader, settings);
        main.async([this, weak, result = std::move(result)] {
          if (!weak.expired()) applySearchResult(result);
        });
      });
}

SearchResult FindController::computeMatches(const SearchContext& context,
                                            AccessibilityReader& reader, ScreenReader& screenReader,
                                            SettingsSearch& settings) {
  static const std::vector<AXNode> noNodes;
  static const std::vector<OCRLine> noLines;
  const auto& nodes = context.axNodes ? *context.axNodes : noNodes;
  const auto& lines = context.ocrLines ? *context.ocrLines : noLines;

  auto ax = dropHiddenHits(reader.matchTextNodes(context.folded, nodes), context.windows);
  auto ocr = screenReader.matchOCRLines(context.folded, lines);

  SearchResult result;
  result.session = context.session;
  result.folded = context.folded;
  result.ordered = orderMatches(mergeMatches(ax, ocr));
  if (context.wantsSuggestions)
    result.suggestions = settings.search(context.folded, suggestionLimit);
  result.anchor = context.anchor;
  result.previousCurrent = context.previousCurrent;
  result.snapshotTime = context.snapshotTime;
  return result;
}

std::vector<Match> FindController::dropHiddenHits(const std::vector<Match>& hits,
                                                  const std::vector<VisibleWindow>& windows) {
  std::vector<Match> kept;
  for (const auto& hit : hits) {
    const VisibleWindow* covering = nullptr;
    if (hit.isOffscreen) {
      // Scrolled-away text is only listed for the window the user is looking at.
      if (!windows.empty()) covering = &windows.front();
    } else {
      Point centre = hit.rect.center();
      auto it = std::find_if(windows.begin(), windows.end(),
                             [&](const VisibleWindow& w) { return w.frame.contains(centre); });
      if (it != windows.end()) covering = &*it;
    }
    if (!covering || !hit.pid || *hit.pid != covering->pid) continue;
    if (hit.windowFrame && !framesAgree(covering->frame, *hit.windowFrame) &&
        !(covering->contentFrame && framesAgree(*covering->contentFrame, *hit.windowFrame)))
      continue;
    kept.push_back(hit);
  }
  return kept;
}

std::vector<Match> FindController::mergeMatches(const std::vector<Match>& ax,
                                                const std::vector<Match>& ocr) {
  std::vector<const Match*> precise;
  for (const auto& a : ax)
    if (!a.isOffscreen && a.isPrecise) precise.push_back(&a);

  std::vector<Match> ocrKept;
  for (const auto& o : ocr) {
    double limit = coveredShareLimit * o.rect.width() * o.rect.height();
    bool covered = std::any_of(precise.begin(), precise.end(), [&](const Match* p) {
      Rect overlap = p->rect.intersection(o.rect);
      return !overlap.isEmpty() && overlap.area() > limit;
    });
    if (!covered) ocrKept.push_back(o);
  }

  std::vector<Point> drawnCentres;
  for (const Match* p : precise) drawnCentres.push_back(p->rect.center());
  for (const auto& o : ocrKept) drawnCentres.push_back(o.rect.center());

  std::vector<Match> merged;
  for (const auto& a : ax) {
    if (a.isOffscreen || a.isPrecise) {
      merged.push_back(a);
      continue;
    }
    // A whole text or web area is never boxed for a label, nor an element around a finer box; an
    // occurrence in its text whose characters the application would not box is kept with it.
    const bool inValue = a.occurrence && a.occurrence->text == 0;
    if (a.rect.height() > tallestImpreciseBox && !inValue) continue;
    bool holdsFinerBox = std::any_of(drawnCentres.begin(), drawnCentres.end(),
                                     [&](const Point& c) { return a.rect.contains(c); });
    if (!holdsFinerBox) merged.push_back(a);
  }
  merged.insert(merged.end(), ocrKept.begin(), ocrKept.end());
  return merged;
}

std::vector<Match> FindController::orderMatches(const std::vector<Match>& hits) {
  std::vector<Match> placed;
  std::vector<Match> unplaced;
  for (const auto& m : hits) (isOrderedByPosition(m) ? placed : unplaced).push_back(m);
  std::stable_sort(placed.begin(), placed.end(), [](const Match& a, const Match& b) {
    double ay = a.rect.minY(), by = b.rect.minY();
    if (std::abs(ay - by) > rowTolerance) return ay < by;
    return a.rect.minX() < b.rect.minX();
  });
  placed.insert(placed.end(), unplaced.begin(), unplaced.end());
  return placed;
}

void FindController::applySearchResult(const SearchResult& result) {
  if (result.session != session_) return;
  if (foldQuery(query()) != result.folded) return;

  const auto& current = settingsHits();
  bool sameSuggestions = current.size() == result.suggestions.size() &&
                         std::equal(current.begin(), current.end(), result.suggestions.begin(),
                                    [](const SettingsEntry& a, const SettingsEntry& b) {
                                      return a.text == b.text && a.paneID == b.paneID;
                                    });
  if (!sameSuggestions) {
    setSettingsHits(result.suggestions);
    selectedSettingsHit_.set(std::nullopt);
  }
  applyMatches(result.ordered, result.anchor, result.previousCurrent, result.snapshotTime);
}

void FindController::applyMatches(std::vector<Match> hits, const std::optional<AXElement>& anchor,
                                  const std::optional<Match>& previousCurrent,
                                  TimePoint snapshotTime) {
  matches_.set(std::move(hits));
  const auto& list = matches();

  std::optional<std::size_t> chosen;
  if (anchor) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Match& m) { return m.element && *m.element == *anchor; });
    if (it != list.end()) chosen = static_cast<std::size_t>(it - list.begin());
  }
  if (!chosen && previousCurrent) {
    Point was = previousCurrent->rect.center();
    auto it = std::find_if(list.begin(), list.end(), [&](const Match& m) {
      Point c = m.rect.center();
      return std::abs(c.x - was.x) < sameHitDistance && std::abs(c.y - was.y) < sameHitDistance;
    });
    if (it != list.end()) chosen = static_cast<std::size_t>(it - list.begin());
  }
  if (chosen) {
    keepElement_.reset();
  } else if (!list.empty()) {
    auto it = std::find_if(list.begin(), list.end(), [](const Match& m) { return !m.isOffscreen; });
    chosen = it != list.end() ? static_cast<std::size_t>(it - list.begin()) : 0;
  }
  currentIndex_.set(chosen);

  // While scrolling, the boxes would be drawn at stale places.
  if (now() >= lastScrollAt_ + scrollQuietTime && snapshotTime >= lastScrollAt_)
    overlay_->update(matches(), currentIndex());
  focusSettingsHit();
}

}  // namespace tarvolen
