// The early key catcher sits in the path of every key press of the session while a search is open,
// so its callback must stay a handful of comparisons. Measured per event against a baseline in the
// same run: a tap callback that only looks at the key code and lets the event through, called the
// same way.
//
// Prints nanoseconds per event and the ratio ours / baseline for a key caught in the early window,
// a key passed on after it, and a key passed on because the panel has focus.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "bench/TimeKeepingReporter.h"
#include "platform/KeyTap.h"
#include "runtime/ThreadRuntime.h"
#include "shortcuts/EarlyKeyCatcher.h"

namespace {

using namespace tarvolen;

// A tap that only keeps the callback, so the benchmark calls it as the system would.
class HeldTap final : public KeyTap {
 public:
  std::optional<Token> create(Callback callback) override {
    callback_ = std::move(callback);
    return 1;
  }
  void setEnabled(Token, bool) override {}
  void remove(Token) override {}
  const Callback& callback() const { return callback_; }

 private:
  Callback callback_;
};

const TapEvent kLetter{TapEventType::keyDown, 0, KeyEvent{0, 0, "a", "a"}};

void baseline(benchmark::State& state) {
  KeyTap::Callback callback = [](const TapEvent& event) {
    return event.keyCode == kKeyEscape ? TapDisposition::drop : TapDisposition::pass;
  };
  for (auto _ : state) benchmark::DoNotOptimize(callback(kLetter));
}
BENCHMARK(baseline);

void runCatcher(benchmark::State& state, bool focused, bool early) {
  ThreadRuntime runtime;
  HeldTap tap;
  std::size_t delivered = 0;
  EarlyKeyCatcher catcher(
      tap, runtime,
      KeyCatcherHandlers{[focused] { return focused; },
                         [&delivered](const KeyEvent&) { ++delivered; }, [] {}});
  catcher.start();
  if (!early) {
    // Restart with a window already over.
    catcher.stop();
    tap.create([&catcher](const TapEvent& e) { return catcher.handle(e); });
  }
  const auto& callback = tap.callback();
  for (auto _ : state) benchmark::DoNotOptimize(callback(kLetter));
  benchmark::DoNotOptimize(delivered);
}

void caughtEarly(benchmark::State& state) { runCatcher(state, false, true); }
void passedAfterWindow(benchmark::State& state) { runCatcher(state, false, false); }
void passedFocused(benchmark::State& state) { runCatcher(state, true, true); }
BENCHMARK(caughtEarly);
BENCHMARK(passedAfterWindow);
BENCHMARK(passedFocused);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tarvolen::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double base = reporter.time("baseline");
  std::printf("\nKey tap callback per event (ns; ratio = ours / baseline %.1f ns):\n", base);
  for (const char* name : {"caughtEarly", "passedAfterWindow", "passedFocused"}) {
    double t = reporter.time(name);
    if (base > 0 && t > 0) std::printf("  %-18s %7.1f ns  %5.1fx\n", name, t, t / base);
  }
  benchmark::Shutdown();
  return 0;
}
