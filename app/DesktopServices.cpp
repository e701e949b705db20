/*
 * Builds the services of one search session on a shared X11 connection and bundles them for
 * FindController. The constructor tries each text source by itself; a source that is switched off
 * or fails leaves its pointers null, and a failure also leaves a message. dependencies() then puts
 * a do-nothing member in the place of each null pointer. The bundle refers to members of this
 * object, which therefore has to outlive the controller built from it.
 */
#include "app/DesktopServices.h"

#include <cstdlib>

#include "backends/linux/LinuxSettingsSources.h"

namespace tarvolen::app {

using namespace linux_backend;

DesktopServices::DesktopServices(std::shared_ptr<X11Connection> x, Runtime& runtime,
                                 Options options)
    : x_(std::move(x)),
      runtime_(runtime),
      windowServer_(x_),
      workspace_(x_),
      eventMonitors_(runtime.mainQueue()),
      mouseEvents_(x_),
      sound_(x_),
      capture_(x_, workspace_.ownProcessIdentifier()),
      screens_(x_),
      settingsIndex_(runtime, installedSettingsSources(), languages_) {
  if (options.useAccessibility) {
    atspi_ = std::make_unique<AtspiAccessibility>();
    if (atspi_->isConnected()) {
      textReader_ = std::make_unique<AccessibilityTextReader>(*atspi_, workspace_, runtime.clock(),
                                                              &screens_);
    } else {
      // The reason is copied before the reset destroys the object that gives it. The null atspi_
      // then makes dependencies() choose noAccessibility_.
      accessibilityProblem_ = atspi_->unavailableReason();
      atspi_.reset();
    }
  }
  if (options.useRecognition) {
    if (capture_.preflightAccess()) {
      recognizer_ = std::make_unique<TesseractRecognizer>();
      searcher_ = std::make_unique<OCRSearcher>(runtime, capture_, screens_, *recognizer_,
                                                workspace_.ownProcessIdentifier());
      // Recognition starts where the user looks: the pointer, in root (global) coordinates.
      searcher_->setFocusSource([x = x_]() -> std::optional<Point> {
        // The lambda holds its own share of the connection, so the connection lives as long as the
        // callback. The null error argument drops the error; a failed query shows only as a null
        // reply.
        auto* reply =
            xcb_query_pointer_reply(x->get(), xcb_query_pointer(x->get(), x->root()), nullptr);
        if (!reply) return std::nullopt;
        Point at{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
        // xcb leaves the reply to its caller to free; the coordinates are already copied out.
        free(reply);
        return at;
      });
    } else {
      recognitionProblem_ = "this display cannot be captured (it needs 24 or 32 bits per pixel)";
    }
  }
}

FindController::Dependencies DesktopServices::dependencies(
    SettingsSearch& settings, FindController::PanelFactory makePanel,
    std::unique_ptr<HighlightDisplay> overlay, KeyCatcherFactory makeKeyCatcher) {
  Accessibility& accessibility = atspi_ ? static_cast<Accessibility&>(*atspi_) : noAccessibility_;
  AccessibilityReader& reader =
      textReader_ ? static_cast<AccessibilityReader&>(*textReader_) : noReader_;
  ScreenReader& screenReader = searcher_ ? static_cast<ScreenReader&>(*searcher_) : noScreenReader_;
  return {runtime_,
          windowServer_,
          workspace_,
          eventMonitors_,
          accessibility,
          mouseEvents_,
          sound_,
          reader,
          screenReader,
          settings,
          std::move(makePanel),
          std::move(overlay),
          std::move(makeKeyCatcher)};
}

}  // namespace tarvolen::app
