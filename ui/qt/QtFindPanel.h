#pragma once

#include <memory>

#include "panel/FindPanel.h"
#include "platform/Localization.h"
#include "platform/Screens.h"
#include "runtime/DispatchQueue.h"
#include "search/FindPanelControl.h"
#include "ui/qt/QtDisplays.h"
#include "ui/qt/QtLocalKeyMonitors.h"
#include "ui/qt/QtPanelWindow.h"

class QWidget;

namespace tarvolen {

class FindController;

// The find panel of the application: the panel logic (placement, height, key policy, focus) over
// the Qt window, the Qt key monitors and the Qt pointer. Main thread only; needs the QApplication.
//
// Use it as the controller's panel factory:
//   FindController::PanelFactory makePanel = [&](FindController& c) {
//     auto panel = makeQtFindPanel(c, screens, runtime.mainQueue());
//     findPanel = panel.get();  // for the overlay's hook
//     return panel;
//   };
// The highlight overlay calls `raise()` after it shows its windows, so the panel stays above
// them with the keyboard focus.
class QtFindPanel final : public FindPanelControl {
 public:
  // Without `localization` the texts read as written.
  QtFindPanel(FindController& controller, Screens& screens, DispatchQueue& mainQueue,
              Localization* localization = nullptr);
  ~QtFindPanel() override;

  void show() override { panel_->show(); }
  void orderOut() override { panel_->orderOut(); }
  void updateHeight(int suggestionCount) override { panel_->updateHeight(suggestionCount); }
  void makeKeyAndOrderFront() override { panel_->makeKeyAndOrderFront(); }
  bool isKeyWindow() override { return panel_->isKeyWindow(); }

  // Puts the panel back above windows shown after it; the keyboard focus stays where it is.
  void raise() { window_.raise(); }
  // The panel's top-level widget, for registering it as one of our windows.
  QWidget* widget() const { return window_.widget(); }
  QtPanelWindow& window() { return window_; }
  FindPanel& panel() { return *panel_; }

 private:
  Untranslated untranslated_;
  QtPanelWindow window_;
  QtLocalKeyMonitors keyMonitors_;
  QtDisplays displays_;
  std::unique_ptr<FindPanel> panel_;
};

std::unique_ptr<QtFindPanel> makeQtFindPanel(FindController& controller, Screens& screens,
                                             DispatchQueue& mainQueue,
                                             Localization* localization = nullptr);

}  // namespace tarvolen
