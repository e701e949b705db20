#pragma once

#include <memory>
#include <string>

#include "accessibility/AccessibilityTextReader.h"
#include "app/HeadlessServices.h"
#include "backends/linux/AtspiAccessibility.h"
#include "backends/linux/EnvironmentLanguages.h"
#include "backends/linux/LinuxSound.h"
#include "backends/linux/LinuxWorkspace.h"
#include "backends/linux/TesseractRecognizer.h"
#include "backends/linux/X11Connection.h"
#include "backends/linux/X11EventMonitors.h"
#include "backends/linux/X11MouseEvents.h"
#include "backends/linux/X11ScreenCapture.h"
#include "backends/linux/X11Screens.h"
#include "backends/linux/X11WindowServer.h"
#include "recognition/OCRSearcher.h"
#include "search/FindController.h"
#include "settingsindex/SettingsIndex.h"

namespace tarvolen::app {

// The Linux desktop as a search session sees it: window list, workspace, scroll monitor, pointer,
// sound, the applications' accessibility text and recognition of the screen. A text source that is
// switched off or cannot be reached is replaced by one that finds nothing.
class DesktopServices {
 public:
  struct Options {
    bool useAccessibility = true;
    bool useRecognition = true;
  };

  DesktopServices(std::shared_ptr<linux_backend::X11Connection> x, Runtime& runtime,
                  Options options);

  // Why a text source asked for is missing; empty when it is there.
  const std::string& accessibilityProblem() const { return accessibilityProblem_; }
  const std::string& recognitionProblem() const { return recognitionProblem_; }
  bool hasAccessibility() const { return textReader_ != nullptr; }
  bool hasRecognition() const { return searcher_ != nullptr; }

  FindController::Dependencies dependencies(SettingsSearch& settings,
                                            FindController::PanelFactory makePanel,
                                            std::unique_ptr<HighlightDisplay> overlay,
                                            KeyCatcherFactory makeKeyCatcher);

  linux_backend::X11Connection& connection() { return *x_; }
  linux_backend::LinuxWorkspace& workspace() { return workspace_; }
  linux_backend::X11Screens& screens() { return screens_; }
  linux_backend::X11WindowServer& windowServer() { return windowServer_; }
  // Null when accessibility is off or unavailable.
  linux_backend::AtspiAccessibility* atspi() { return atspi_.get(); }
  // The texts of the settings applications installed here, built at the first warm-up.
  SettingsIndex& settingsIndex() { return settingsIndex_; }

 private:
  std::shared_ptr<linux_backend::X11Connection> x_;
  Runtime& runtime_;
  linux_backend::X11WindowServer windowServer_;
  linux_backend::LinuxWorkspace workspace_;
  linux_backend::X11EventMonitors eventMonitors_;
  linux_backend::X11MouseEvents mouseEvents_;
  linux_backend::LinuxSound sound_;
  linux_backend::X11ScreenCapture capture_;
  linux_backend::X11Screens screens_;

  NoAccessibility noAccessibility_;
  NoAccessibilityReader noReader_;
  NoScreenReader noScreenReader_;
  std::unique_ptr<linux_backend::AtspiAccessibility> atspi_;
  std::unique_ptr<AccessibilityTextReader> textReader_;
  std::unique_ptr<linux_backend::TesseractRecognizer> recognizer_;
  std::unique_ptr<OCRSearcher> searcher_;
  std::string accessibilityProblem_;
  std::string recognitionProblem_;
  linux_backend::EnvironmentLanguages languages_;
  SettingsIndex settingsIndex_;
};

}  // namespace tarvolen::app
