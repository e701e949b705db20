/*
 * Gathers the fakes a FindController needs in one place. A test creates the struct, sets up its
 * members, and calls dependencies with the four parts it picks itself. The result refers to the
 * members, so the test can go on steering and inspecting them while the controller runs, and the
 * struct has to outlive that controller.
 */
#pragma once

#include <memory>

#include "backends/fake/FakeAccessibilityReader.h"
#include "backends/fake/FakeEventMonitors.h"
#include "backends/fake/FakeMouseEvents.h"
#include "backends/fake/FakeScreenReader.h"
#include "backends/fake/FakeSettingsSearch.h"
#include "backends/fake/FakeSound.h"
#include "backends/fake/FakeWindowServer.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "search/FindController.h"

namespace tarvolen::fake {

// The services a search controller is made with, all in memory on the manual runtime. Tests choose
// the accessibility interface, the panel, the overlay and the key catcher themselves.
struct FakeSessionServices {
  // Declared first, so it is constructed before the other services and destroyed after them.
  ManualRuntime runtime;
  FakeWindowServer windowServer;
  FakeWorkspace workspace;
  FakeEventMonitors monitors;
  FakeMouseEvents mouse;
  FakeSound sound;
  FakeAccessibilityReader reader;
  FakeScreenReader screenReader;
  FakeSettingsSearch settings;

  FindController::Dependencies dependencies(Accessibility& accessibility,
                                            FindController::PanelFactory makePanel,
                                            std::unique_ptr<HighlightDisplay> overlay,
                                            KeyCatcherFactory makeKeyCatcher) {
    // The values are matched by position, so their order has to follow that of Dependencies. The
    // overlay is a unique_ptr and has to be moved, which leaves the caller without it.
    return FindController::Dependencies{runtime,
                                        windowServer,
                                        workspace,
                                        monitors,
                                        accessibility,
                                        mouse,
                                        sound,
                                        reader,
                                        screenReader,
                                        settings,
                                        std::move(makePanel),
                                        std::move(overlay),
                                        std::move(makeKeyCatcher)};
  }
};

}  // namespace tarvolen::fake
