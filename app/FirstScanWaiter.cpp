#include "app/FirstScanWaiter.h"

#include <memory>

namespace tarvolen::app {

namespace {

constexpr const char* kWorkerLabel = "Tarvolen.search";

}  // namespace

FirstScanWaiter::FirstScanWaiter(FindController& controller, RecordingRuntime& runtime,
                                 std::function<void()> done)
    : controller_(controller), runtime_(runtime), done_(std::move(done)) {
  // Observers hear of a change before it is made, so the state is read one turn later. The pass
  // that follows the end of the first scan is queued on the worker in the same turn that clears
  // isScanning; a marker queued after that turn therefore runs after the pass.
  subscription_ = controller_.observe([this] {
    runtime_.mainQueue().async([this] {
      if (sawScanEnd_ || controller_.isScanning() || !controller_.isOpen()) return;
      sawScanEnd_ = true;
      afterWorker(runtime_, done_);
    });
  });
}

void FirstScanWaiter::afterWorker(RecordingRuntime& runtime, std::function<void()> then) {
  DispatchQueue& main = runtime.mainQueue();
  auto worker = runtime.serialQueue(kWorkerLabel);
  if (!worker) return main.async(std::move(then));
  worker->async([&main, then = std::move(then)] { main.async(then); });
}

void FirstScanWaiter::whenQuiet(FindController& controller, RecordingRuntime& runtime,
                                std::function<void()> then, double pollInterval) {
  // A scan still walking or recognising, or a settings control search, has its results dropped,
  // but its work must end first.
  if (controller.scanInFlight() || controller.isSearchingSettingsControl()) {
    runtime.mainQueue().asyncAfter(pollInterval, [&controller, &runtime, then, pollInterval] {
      whenQuiet(controller, runtime, then, pollInterval);
    });
    return;
  }
  afterWorker(runtime, std::move(then));
}

}  // namespace tarvolen::app
