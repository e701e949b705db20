#pragma once

#include <functional>

#include "app/RecordingRuntime.h"
#include "search/FindController.h"

namespace tarvolen::app {

// Tells a headless session when it has its first complete answer: the first scan of the open
// session has ended, recognition included, and the search pass queued at its end has been applied.
// Main thread; the controller and the runtime must outlive it.
class FirstScanWaiter {
 public:
  FirstScanWaiter(FindController& controller, RecordingRuntime& runtime,
                  std::function<void()> done);

  // Calls `then` on the main queue once no scan or settings control search is in flight and the
  // session's worker has run what
  // was queued on it; checks every `pollInterval` seconds.
  static void whenQuiet(FindController& controller, RecordingRuntime& runtime,
                        std::function<void()> then, double pollInterval = 0.02);

 private:
  // Queued behind everything already on the worker, then back on the main queue.
  static void afterWorker(RecordingRuntime& runtime, std::function<void()> then);

  FindController& controller_;
  RecordingRuntime& runtime_;
  std::function<void()> done_;
  bool sawScanEnd_ = false;
  ObservableObject::Subscription subscription_;
};

}  // namespace tarvolen::app
