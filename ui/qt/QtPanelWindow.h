#pragma once

#include <functional>
#include <memory>

#include "panel/FindPanel.h"
#include "platform/Localization.h"
#include "ui/qt/QtOverlayWindows.h"

class QWidget;

namespace tarvolen {

class FindController;
class QtFindBar;
class QtSettingsSuggestions;

// The find panel's window: frameless and translucent, 510 wide, the find bar at its bottom edge and
// the suggestions above it. It is an override-redirect window (the window manager neither
// decorates, places nor restacks it) that takes the keyboard focus itself when shown, so typed
// keys reach the query field at once and it can sit above the highlight overlay.
class QtPanelWindow final : public PanelWindow {
 public:
  // Without a compositor (`hasCompositor` false at a show) the window is cut to its shapes.
  QtPanelWindow(FindController& controller, Localization& localization,
                std::function<bool()> hasCompositor = qt::hasCompositingManager);
  ~QtPanelWindow() override;

  WindowID windowID() override;
  Rect frame() override;
  void setFrameOrigin(Point origin) override;
  void setFrame(Rect frame) override;
  void makeKeyAndOrderFront() override;
  void orderOut() override;
  bool isKeyWindow() override;
  bool isEditingText() override;
  bool focusFirstEditableTextField() override;
  void selectAllText() override;
  void moveCaretToEnd() override;

  // Back above windows shown after the panel (the highlight overlay); the keyboard focus stays.
  void raise();

  QWidget* widget() const;
  QtFindBar* findBar() const;
  QtSettingsSuggestions* suggestions() const;

 private:
  class Surface;
  std::unique_ptr<Surface> surface_;
};

}  // namespace tarvolen
