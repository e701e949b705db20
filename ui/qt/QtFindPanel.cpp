/*
 * Joins the panel logic to its Qt window, displays and key monitors, all owned by one object.
 */
#include "ui/qt/QtFindPanel.h"

#include "search/FindController.h"

namespace tarvolen {

// Declaration order matters: untranslated_ has to exist before window_ may be given it, and panel_
// comes last because it is built from the other members and must be destroyed before them.
QtFindPanel::QtFindPanel(FindController& controller, Screens& screens, DispatchQueue& mainQueue,
                         Localization* localization)
    : window_(controller, localization ? *localization : untranslated_),
      displays_(screens),
      panel_(FindPanel::forController(controller, window_, screens, displays_, keyMonitors_,
                                      mainQueue)) {}

QtFindPanel::~QtFindPanel() = default;

std::unique_ptr<QtFindPanel> makeQtFindPanel(FindController& controller, Screens& screens,
                                             DispatchQueue& mainQueue, Localization* localization) {
  return std::make_unique<QtFindPanel>(controller, screens, mainQueue, localization);
}

}  // namespace tarvolen
