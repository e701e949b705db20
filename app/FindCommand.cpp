#include "app/FindCommand.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "accessibility/AccessibilityTextReader.h"
#include "accessibility/EmptyWindows.h"
#include "app/FirstScanWaiter.h"
#include "app/HeadlessServices.h"
#include "app/HitReport.h"
#include "app/RecordingRuntime.h"
#include "backends/linux/AtspiAccessibility.h"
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
#include "runtime/ThreadRuntime.h"
#include "search/FindController.h"

namespace tarvolen::app {

namespace {

using namespace linux_backend;

// A scan is bounded by its walks' budgets and recognition; this only guards against a hang.
constexpr double kScanDeadline = 120;

// Applications on screen that gave no text because they keep their windows closed to
// accessibility; one line each, with the remedy.
void reportEmptyWindows(Accessibility& ax, FindController& controller, Workspace& workspace,
                        std::ostream& err) {
  std::vector<ProcessID> checked;
  for (const auto& window : controller.visibleWindows()) {
    ProcessID pid = window.pid;
    if (std::find(checked.begin(), checked.end(), pid) != checked.end()) continue;
    checked.push_back(pid);
    if (!showsOnlyEmptyWindows(ax, pid)) continue;
    auto app = workspace.runningApplication(pid);
    err << "tarvolen: "
        << (app && !app->localizedName.empty() ? app->localizedName : "an application") << " (pid "
        << pid
        << ") lets no text of its windows be read; start it with --force-renderer-accessibility "
           "to search it (Chromium-based browsers and Electron applications)\n";
  }
}

}  // namespace

std::variant<FindOptions, std::string> parseFindOptions(const std::vector<std::string>& arguments) {
  FindOptions options;
  bool haveQuery = false;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument == "--json") {
      options.json = true;
    } else if (!optionsEnded && argument == "--no-ocr") {
      options.useRecognition = false;
    } else if (!optionsEnded && argument == "--no-accessibility") {
      options.useAccessibility = false;
    } else if (!optionsEnded && argument == "--timing") {
      options.reportsTiming = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return "unknown option " + argument;
    } else if (haveQuery) {
      return std::string("more than one query; quote a query with spaces");
    } else {
      options.query = argument;
      haveQuery = true;
    }
  }
  if (!haveQuery) return std::string("no query given");
  // A session searches nothing for such a query; scanning the desktop for it would only wait.
  if (foldQuery(options.query).size() < FindController::shortestQuery)
    return "the query is too short: it needs at least " +
           std::to_string(FindController::shortestQuery) + " characters besides white space";
  if (!options.useRecognition && !options.useAccessibility)
    return std::string("--no-ocr and --no-accessibility together leave nothing to search");
  return options;
}

int runFind(const FindOptions& options, std::ostream& out, std::ostream& err) {
  auto x = X11Connection::open();
  if (!x) {
    err << "tarvolen: no X11 display (DISPLAY is not set or its server does not answer)\n";
    return kCannotSearch;
  }

  ThreadRuntime threads;  // its main queue is served by this thread below
  RecordingRuntime runtime(threads);
  X11WindowServer windowServer(x);
  LinuxWorkspace workspace(x);
  X11EventMonitors eventMonitors(runtime.mainQueue());
  X11MouseEvents mouseEvents(x);
  LinuxSound sound(x);
  NoSettingsSearch settings;

  X11Screens screens(x);
  NoAccessibility noAccessibility;
  NoAccessibilityReader noReader;
  std::unique_ptr<AtspiAccessibility> atspi;
  std::unique_ptr<AccessibilityTextReader> textReader;
  Accessibility* accessibility = &noAccessibility;
  AccessibilityReader* reader = &noReader;
  if (options.useAccessibility) {
    atspi = std::make_unique<AtspiAccessibility>();
    if (atspi->isConnected()) {
      textReader =
          std::make_unique<AccessibilityTextReader>(*atspi, workspace, runtime.clock(), &screens);
      accessibility = atspi.get();
      reader = textReader.get();
    } else if (options.useRecognition) {
      err << "tarvolen: accessibility is unavailable (" << atspi->unavailableReason()
          << "); searching recognised text only\n";
      err.flush();
    } else {
      err << "tarvolen: accessibility is unavailable (" << atspi->unavailableReason()
          << ") and recognition is off: nothing to search\n";
      return kCannotSearch;
    }
  }

  X11ScreenCapture capture(x, workspace.ownProcessIdentifier());
  NoScreenReader noScreenReader;
  std::unique_ptr<TesseractRecognizer> recognizer;
  std::unique_ptr<OCRSearcher> searcher;
  ScreenReader* screenReader = &noScreenReader;
  if (options.useRecognition) {
    if (!capture.preflightAccess()) {
      err << "tarvolen: this display cannot be captured (it needs 24 or 32 bits per pixel)\n";
      return kCannotSearch;
    }
    recognizer = std::make_unique<TesseractRecognizer>();
    searcher = std::make_unique<OCRSearcher>(runtime, capture, screens, *recognizer,
                                             workspace.ownProcessIdentifier());
    screenReader = searcher.get();
  }

  FindController controller({
      runtime,
      windowServer,
      workspace,
      eventMonitors,
      *accessibility,
      mouseEvents,
      sound,
      *reader,
      *screenReader,
      settings,
      [](FindController&) { return std::make_unique<HeadlessPanel>(); },
      std::make_unique<HeadlessOverlay>(),
      [](KeyCatcherHandlers) { return std::make_unique<HeadlessKeyCatcher>(); },
  });

  DispatchQueue& main = runtime.mainQueue();
  RunLoopQueue& loop = *threads.runLoop();
  int status = kCannotSearch;
  bool reported = false;
  TimePoint openedAt = 0;
  FirstScanWaiter waiter(controller, runtime, [&] {
    reported = true;
    if (options.reportsTiming)
      err << "tarvolen: first scan and search pass took "
          << static_cast<int>((runtime.now() - openedAt) * 1000 + 0.5) << " ms\n";
    const auto hits =
        describeHits(foldQuery(controller.query()), controller.matches(), controller.axNodes(),
                     controller.ocrLines(), controller.visibleWindows(), [&](ProcessID pid) {
                       auto app = workspace.runningApplication(pid);
                       return app ? app->localizedName : std::string();
                     });
    for (const auto& hit : hits) out << (options.json ? formatJSON(hit) : formatPlain(hit)) << '\n';
    out.flush();
    if (atspi) reportEmptyWindows(*atspi, controller, workspace, err);
    status = hits.empty() ? kNoHits : kFoundHits;
    controller.close();
    FirstScanWaiter::whenQuiet(controller, runtime, [&] { loop.stop(); });
  });

  main.async([&] {
    openedAt = runtime.now();
    controller.setQuery(options.query);
    controller.open();
  });
  main.asyncAfter(kScanDeadline, [&] {
    if (reported) return;
    err << "tarvolen: the scan did not finish within " << kScanDeadline << " seconds\n";
    err.flush();
    out.flush();
    std::_Exit(kCannotSearch);
  });
  loop.run();
  return status;
}

}  // namespace tarvolen::app
