/*
 * Parses the arguments of `tarvolen find` and runs one search session without windows, from
 * opening the display to the exit status. runFind queues the opening of the session and a deadline
 * on the main queue, then serves that queue itself. FirstScanWaiter calls back on the same thread
 * when the first answer is complete; that callback prints the hits, closes the session and stops
 * the loop once its work is quiet. The callbacks share locals of runFind by reference, which holds
 * because runFind stays in the loop meanwhile.
 */
#include "app/FindCommand.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/DesktopServices.h"
#include "app/FirstScanWaiter.h"
#include "app/HeadlessServices.h"
#include "app/HitReport.h"
#include "app/QueryArguments.h"
#include "app/RecordingRuntime.h"
#include "backends/linux/AtspiAccessibility.h"
#include "backends/linux/LinuxWorkspace.h"
#include "backends/linux/X11Connection.h"
#include "runtime/ThreadRuntime.h"
#include "search/ClosedApplications.h"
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
  for (const auto& app : findClosedApplications(ax, workspace, controller.visibleWindows()))
    err << "tarvolen: " << (app.name.empty() ? "an application" : app.name) << " (pid " << app.pid
        << ") lets no text of its windows be read; start it with --force-renderer-accessibility "
           "to search it (Chromium-based browsers and Electron applications)\n";
}

}  // namespace

std::variant<FindOptions, std::string> parseFindOptions(const std::vector<std::string>& arguments) {
  FindOptions options;
  // The last value of each row is what its flag stores: --json sets json to true, while --no-ocr
  // sets useRecognition to false. The targets are fields of the local options, so they keep their
  // defaults when a flag is absent.
  if (auto error = parseQueryArguments(arguments,
                                       {{"--json", &options.json, true},
                                        {"--no-ocr", &options.useRecognition, false},
                                        {"--no-accessibility", &options.useAccessibility, false},
                                        {"--timing", &options.reportsTiming, true}},
                                       options.query))
    return *error;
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
  DesktopServices desktop(x, runtime, {options.useAccessibility, options.useRecognition});
  // Missing accessibility ends the run only when recognition is off as well; otherwise the search
  // goes on with recognised text.
  if (options.useAccessibility && !desktop.hasAccessibility()) {
    if (!options.useRecognition) {
      err << "tarvolen: accessibility is unavailable (" << desktop.accessibilityProblem()
          << ") and recognition is off: nothing to search\n";
      return kCannotSearch;
    }
    err << "tarvolen: accessibility is unavailable (" << desktop.accessibilityProblem()
        << "); searching recognised text only\n";
    // Flushed now so that the notice appears before the scan, not after it.
    err.flush();
  }
  // Unlike accessibility, recognition that was asked for and is missing ends the run, even if
  // accessibility works. With --no-ocr this test is skipped.
  if (options.useRecognition && !desktop.hasRecognition()) {
    err << "tarvolen: " << desktop.recognitionProblem() << "\n";
    return kCannotSearch;
  }
  LinuxWorkspace& workspace = desktop.workspace();
  // find prints no suggestions: building the settings index would only compete with the scan.
  NoSettingsSearch settings;
  FindController controller(desktop.dependencies(
      settings, [](FindController&) { return std::make_unique<HeadlessPanel>(); },
      std::make_unique<HeadlessOverlay>(),
      [](KeyCatcherHandlers) { return std::make_unique<HeadlessKeyCatcher>(); }));

  DispatchQueue& main = runtime.mainQueue();
  RunLoopQueue& loop = *threads.runLoop();
  // Stays in force unless the waiter's callback replaces it, so a loop that ends without a report
  // counts as a failed search.
  int status = kCannotSearch;
  bool reported = false;
  TimePoint openedAt = 0;
  // Created before the session is opened below, so that it already observes the controller when
  // the first scan starts.
  FirstScanWaiter waiter(controller, runtime, [&] {
    reported = true;
    // Adding 0.5 before the cast rounds to the nearest millisecond: 1.2346 s gives 1235.1 and
    // prints 1235.
    if (options.reportsTiming)
      err << "tarvolen: first scan and search pass took "
          << static_cast<int>((runtime.now() - openedAt) * 1000 + 0.5) << " ms\n";
    // The hits are described before close(), while the controller still holds the session's
    // matches, nodes and lines.
    const auto hits =
        describeHits(foldQuery(controller.query()), controller.matches(), controller.axNodes(),
                     controller.ocrLines(), controller.visibleWindows(), [&](ProcessID pid) {
                       auto app = workspace.runningApplication(pid);
                       return app ? app->localizedName : std::string();
                     });
    for (const auto& hit : hits) out << (options.json ? formatJSON(hit) : formatPlain(hit)) << '\n';
    out.flush();
    if (auto* atspi = desktop.atspi()) reportEmptyWindows(*atspi, controller, workspace, err);
    status = hits.empty() ? kNoHits : kFoundHits;
    controller.close();
    // The loop runs on until scans and the worker are done. Stopping at once would destroy the
    // controller and the services while background work may still use them.
    FirstScanWaiter::whenQuiet(controller, runtime, [&] { loop.stop(); });
  });

  // Queued rather than called, so the clock starts when the loop does and leaves out the set-up
  // above. The query is in place before open() begins the session.
  main.async([&] {
    openedAt = runtime.now();
    controller.setQuery(options.query);
    controller.open();
  });
  main.asyncAfter(kScanDeadline, [&] {
    // Both blocks run on the main queue, so the flag needs no lock.
    if (reported) return;
    err << "tarvolen: the scan did not finish within " << kScanDeadline << " seconds\n";
    err.flush();
    // _Exit runs no destructors and flushes no streams, so hits or messages still buffered would
    // be lost without these flushes. Leaving this way also avoids waiting for the scan that hangs.
    out.flush();
    std::_Exit(kCannotSearch);
  });
  loop.run();
  return status;
}

}  // namespace tarvolen::app
