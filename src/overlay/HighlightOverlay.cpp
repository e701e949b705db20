/*
 * Keeps one overlay window per display and hands its view the hits to paint. An update reduces the
 * hits to a list of rectangles, compares that with the list from the previous update, and stops
 * early when nothing visible would change. Otherwise it rebuilds the windows if the displays
 * differ, then refills and shows them.
 */
#include "overlay/HighlightOverlay.h"

namespace tarvolen {

HighlightOverlay::HighlightOverlay(Screens& screens, OverlayWindows& windows)
    : screens_(screens), factory_(windows) {}

std::vector<Rect> HighlightOverlay::drawState(const std::vector<Match>& matches,
                                              std::optional<std::size_t> currentIndex) {
  std::vector<Rect> state;
  // The current rectangle counts even off screen, so stepping between off-screen hits is a change.
  state.push_back(currentIndex && *currentIndex < matches.size() ? matches[*currentIndex].rect
                                                                 : Rect::null());
  for (const auto& match : matches)
    if (!match.isOffscreen) state.push_back(match.rect);
  return state;
}

void HighlightOverlay::update(const std::vector<Match>& matches,
                              std::optional<std::size_t> currentIndex) {
  std::vector<Match> visible;
  for (const auto& match : matches)
    if (!match.isOffscreen) visible.push_back(match);
  std::vector<Rect> state = drawState(matches, currentIndex);
  const auto displays = screens_.screens();
  const bool windowsFit = windowsCover(displays);
  // All three conditions are needed: after hide() the same hits must bring the windows back, and
  // rebuilt windows must be filled even for an unchanged list.
  if (isVisible_ && state == drawnState_ && windowsFit) return;

  drawnState_ = std::move(state);
  isVisible_ = true;
  // This has to come before the loop below, which fills the new windows' views.
  if (!windowsFit) rebuildWindows(displays);

  // Stays empty for an off-screen current hit, although drawnState_ still records its rectangle.
  std::optional<Match> current;
  if (currentIndex && *currentIndex < matches.size() && !matches[*currentIndex].isOffscreen)
    current = matches[*currentIndex];
  for (auto& window : windows_) {
    HighlightView* view = window->highlightView();
    if (!view) continue;
    view->windowOrigin = window->frame().origin;
    view->matches = visible;
    view->current = current;
    window->setNeedsDisplay();
    window->orderFront();
  }
}

void HighlightOverlay::hide() {
  // drawnState_ is left as it was; clearing this flag is what makes the next update() draw again.
  isVisible_ = false;
  for (auto& window : windows_) window->orderOut();
}

bool HighlightOverlay::windowsCover(const std::vector<ScreenDescription>& displays) const {
  if (windows_.size() != displays.size()) return false;
  // A display moved or resized keeps its count but would leave the boxes beside their text.
  for (std::size_t i = 0; i < displays.size(); ++i)
    if (windows_[i]->frame() != displays[i].frame) return false;
  return true;
}

void HighlightOverlay::rebuildWindows(const std::vector<ScreenDescription>& displays) {
  // The old windows are taken off the screen before their owners are replaced below.
  for (auto& window : windows_) window->orderOut();
  std::vector<std::unique_ptr<OverlayWindow>> fresh;
  for (const auto& display : displays) fresh.push_back(factory_.makeWindow(display.frame));
  windows_ = std::move(fresh);
}

}  // namespace tarvolen
