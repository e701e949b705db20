#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>
#include <unordered_map>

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

// A number that is not one sorts after every other.
double sortable(double v) { return std::isnan(v) ? std::numeric_limits<double>::infinity() : v; }

// Top, then left, then every other field, so that hits sort the same whatever order they came in.
bool isAboveOrBefore(const Match& a, const Match& b) {
  auto key = [](const Match& m) {
    return std::make_tuple(sortable(m.rect.minY()), sortable(m.rect.minX()),
                           sortable(m.rect.height()), sortable(m.rect.width()), m.source,
                           m.pid.value_or(0), m.element ? m.element->hash() : 0, m.occurrenceIndex);
  };
  return key(a) < key(b);
}

// Numbers the hits of each element in the order the reader found them, which is text order.
void numberOccurrences(std::vector<Match>& hits) {
  std::unordered_map<AXElement, std::size_t, AXElementHash> counts;
  for (auto& m : hits)
    if (m.element) m.occurrenceIndex = counts[*m.element]++;
  for (auto& m : hits)
    if (m.element) m.occurrenceCount = counts[*m.element];
}

// The anchor's occurrence among the hits of its element; when the element's text changed (another
// count), the occurrence nearest to where the anchor was.
std::optional<std::size_t> sameOccurrence(const std::vector<Match>& hits, const Match& anchor) {
  std::optional<std::size_t> nearest;
  double nearestDistance = 0;
  Point was = anchor.rect.center();
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const Match& m = hits[i];
    if (!m.element || *m.element != *anchor.element) continue;
    if (m.occurrenceIndex == anchor.occurrenceIndex && m.occurrenceCount == anchor.occurrenceCount)
      return i;
    Point c = m.rect.center();
    double distance = std::hypot(c.x - was.x, c.y - was.y);
    if (!nearest || distance < nearestDistance) {
      nearest = i;
      nearestDistance = distance;
    }
  }
  return nearest;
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

  auto ax = reader.matchTextNodes(context.folded, nodes);
  numberOccurrences(ax);
  ax = dropHiddenHits(ax, context.windows);
  auto ocr = screenReader.matchOCRLines(context.folded, lines);

  SearchResult result;
  result.session = context.session;
  result.folded = context.folded;
  result.ordered = orderMatches(mergeMatches(ax, ocr));
  if (context.wantsSuggestions)
    result.suggestions = settings.search(context.folded, suggestionLimit);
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
      auto front = std::find_if(windows.begin(), windows.end(),
                                [](const VisibleWindow& w) { return w.isOrdinary(); });
      if (front != windows.end()) covering = &*front;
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
  std::vector<const Match*> placed;
  std::vector<const Match*> unplaced;
  for (const auto& m : hits) (isOrderedByPosition(m) ? placed : unplaced).push_back(&m);

  // Rows are cut from the top down, each spanning the tolerance below its first top, so a run of
  // slightly staggered boxes cannot chain into one row and the result does not depend on the
  // order the hits came in.
  std::sort(placed.begin(), placed.end(),
            [](const Match* a, const Match* b) { return isAboveOrBefore(*a, *b); });
  auto rowBegin = placed.begin();
  while (rowBegin != placed.end()) {
    double top = sortable((*rowBegin)->rect.minY());
    auto rowEnd = std::find_if(std::next(rowBegin), placed.end(), [&](const Match* m) {
      return !(sortable(m->rect.minY()) - top <= rowTolerance);
    });
    std::stable_sort(rowBegin, rowEnd, [](const Match* a, const Match* b) {
      return sortable(a->rect.minX()) < sortable(b->rect.minX());
    });
    rowBegin = rowEnd;
  }

  std::vector<Match> ordered;
  ordered.reserve(hits.size());
  for (const Match* m : placed) ordered.push_back(*m);
  for (const Match* m : unplaced) ordered.push_back(*m);
  return ordered;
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
  applyMatches(result.ordered, result.snapshotTime);
}

void FindController::applyMatches(std::vector<Match> hits, TimePoint snapshotTime) {
  // The hit to keep current: the one being revealed, else the current hit if it has an element.
  std::optional<Match> previousCurrent;
  const auto& index = currentIndex();
  if (index && *index < matches().size()) previousCurrent = matches()[*index];
  std::optional<Match> anchor = keepHit_;
  if (!anchor && previousCurrent && previousCurrent->element) anchor = previousCurrent;

  matches_.set(std::move(hits));
  const auto& list = matches();
  auto firstOnScreen =
      std::find_if(list.begin(), list.end(), [](const Match& m) { return !m.isOffscreen; });

  std::optional<std::size_t> chosen;
  bool isDefault = isCurrentDefault_;
  if (anchor && anchor->element) {
    chosen = sameOccurrence(list, *anchor);
    // Found again, the hit being revealed is the user's choice, whatever was current meanwhile.
    if (chosen && keepHit_) isDefault = false;
  }
  if (!chosen && previousCurrent) {
    Point was = previousCurrent->rect.center();
    auto it = std::find_if(list.begin(), list.end(), [&](const Match& m) {
      Point c = m.rect.center();
      return std::abs(c.x - was.x) < sameHitDistance && std::abs(c.y - was.y) < sameHitDistance;
    });
    if (it != list.end()) chosen = static_cast<std::size_t>(it - list.begin());
  }
  if (chosen) keepHit_.reset();
  // A hit nobody chose, off screen (a line scrolled away, a label of a page the window hides), is
  // no reason to pass over one the user can see.
  if (chosen && isDefault && list[*chosen].isOffscreen && firstOnScreen != list.end())
    chosen.reset();
  if (!chosen && !list.empty()) {
    chosen =
        firstOnScreen != list.end() ? static_cast<std::size_t>(firstOnScreen - list.begin()) : 0;
    isDefault = true;
  }
  isCurrentDefault_ = isDefault;
  currentIndex_.set(chosen);

  // While scrolling, the boxes would be drawn at stale places.
  if (now() >= lastScrollAt_ + scrollQuietTime && snapshotTime >= lastScrollAt_)
    overlay_->update(matches(), currentIndex());
  focusSettingsHit();
}

}  // namespace tarvolen
