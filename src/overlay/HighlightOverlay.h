#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/Geometry.h"
#include "overlay/OverlayWindow.h"
#include "platform/Screens.h"
#include "search/HighlightDisplay.h"

namespace tarvolen {

// The hits of the running search, boxed on every display. Repeated updates with the same visible
// hits do no window work; the windows are made once and again only when the displays change (in
// number or frame). Main thread only.
class HighlightOverlay final : public HighlightDisplay {
 public:
  HighlightOverlay(Screens& screens, OverlayWindows& windows);

  void update(const std::vector<Match>& matches, std::optional<std::size_t> currentIndex) override;
  void hide() override;

  bool isVisible() const { return isVisible_; }
  // What the windows were last asked to draw: the current hit's rectangle (null without one), then
  // the on-screen hits' rectangles in order.
  const std::vector<Rect>& drawnState() const { return drawnState_; }
  std::size_t windowCount() const { return windows_.size(); }

  static std::vector<Rect> drawState(const std::vector<Match>& matches,
                                     std::optional<std::size_t> currentIndex);

 private:
  // Whether there is one window per display, each at its display's frame.
  bool windowsCover(const std::vector<ScreenDescription>& displays) const;
  void rebuildWindows(const std::vector<ScreenDescription>& displays);

  Screens& screens_;
  OverlayWindows& factory_;
  std::vector<std::unique_ptr<OverlayWindow>> windows_;
  std::vector<Rect> drawnState_;
  bool isVisible_ = false;
};

}  // namespace tarvolen
