// Display capture on X11: one 1920 × 1080 root image read through the socket (the baseline) and
// through shared memory, the same with this process's window painted over from the Composite
// pixmaps beneath it, the reduced image that decides whether a display changed, and one window
// list. Needs a display with a compositor: run it through bench/find.sh or tests/linux/desktop.sh.
//
// Prints the time per capture and the ratio baseline / variant.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/linux/X11ScreenCapture.h"
#include "backends/linux/X11WindowServer.h"
#include "bench/TimeKeepingReporter.h"

namespace tarvolen::linux_backend {
namespace {

std::shared_ptr<X11Connection> connection() {
  static auto x = X11Connection::open();
  return x;
}

Rect screenFrame() {
  const xcb_screen_t* s = connection()->screen();
  return Rect(0, 0, s->width_in_pixels, s->height_in_pixels);
}

ProcessID ownPid() { return static_cast<ProcessID>(::getpid()); }

// Windows to capture: a dozen of other processes and one of ours in front of them.
class Scene {
 public:
  Scene() {
    xcb_connection_t* c = connection()->get();
    for (int i = 0; i < 13; ++i) {
      const bool own = i == 12;
      xcb_window_t w = xcb_generate_id(c);
      std::uint32_t values[] = {0x203040u + 0x0b0b0bu * i};
      xcb_create_window(c, XCB_COPY_FROM_PARENT, w, connection()->root(), 40 + 90 * (i % 6),
                        40 + 120 * (i / 6), own ? 800 : 600, own ? 600 : 400, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, connection()->screen()->root_visual,
                        XCB_CW_BACK_PIXEL, values);
      std::uint32_t pid = own ? static_cast<std::uint32_t>(ownPid()) : 910000u + i;
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, connection()->atom("_NET_WM_PID"),
                          XCB_ATOM_CARDINAL, 32, 1, &pid);
      xcb_map_window(c, w);
      windows_.push_back(w);
    }
    xcb_flush(c);
    // The manager and the compositor take a moment to frame and paint new windows.
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  ~Scene() {
    for (auto w : windows_) xcb_destroy_window(connection()->get(), w);
    xcb_flush(connection()->get());
  }

 private:
  std::vector<xcb_window_t> windows_;
};

void captureBySocket(benchmark::State& state) {
  X11ScreenCapture capture(connection(), ownPid(), /*sharedMemory=*/false);
  for (auto _ : state) benchmark::DoNotOptimize(capture.captureDisplay(screenFrame(), {}));
}

void captureBySharedMemory(benchmark::State& state) {
  X11ScreenCapture capture(connection(), ownPid());
  for (auto _ : state) benchmark::DoNotOptimize(capture.captureDisplay(screenFrame(), {}));
}

void captureWithoutOwnWindow(benchmark::State& state) {
  X11ScreenCapture capture(connection(), ownPid());
  for (auto _ : state) benchmark::DoNotOptimize(capture.captureDisplay(screenFrame(), {ownPid()}));
}

// The windowed application's overlay covers the whole display: everything is composed from the
// other windows' pixmaps, which is what composing every capture would cost.
void captureUnderFullScreenOverlay(benchmark::State& state) {
  xcb_connection_t* c = connection()->get();
  xcb_window_t overlay = xcb_generate_id(c);
  Rect frame = screenFrame();
  std::uint32_t values[] = {0x000000u, 1u};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, overlay, connection()->root(), 0, 0,
                    static_cast<std::uint16_t>(frame.width()),
                    static_cast<std::uint16_t>(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    connection()->screen()->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  std::uint32_t pid = static_cast<std::uint32_t>(ownPid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, overlay, connection()->atom("_NET_WM_PID"),
                      XCB_ATOM_CARDINAL, 32, 1, &pid);
  xcb_map_window(c, overlay);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  X11ScreenCapture capture(connection(), ownPid());
  for (auto _ : state) benchmark::DoNotOptimize(capture.captureDisplay(frame, {ownPid()}));
  xcb_destroy_window(c, overlay);
  xcb_flush(c);
}

void reducedCapture(benchmark::State& state) {
  X11ScreenCapture capture(connection(), ownPid());
  Rect frame = screenFrame();
  ShareableDisplay display{1, static_cast<int>(frame.width()), static_cast<int>(frame.height()),
                           frame};
  ContentFilter filter{display, {{ownPid(), "", ""}}};
  StreamConfiguration small{320, static_cast<int>(320 * frame.height() / frame.width()), false};
  for (auto _ : state)
    capture.captureImage(filter, small, [](auto image) { benchmark::DoNotOptimize(image); });
}

void windowList(benchmark::State& state) {
  X11WindowServer server(connection());
  for (auto _ : state)
    benchmark::DoNotOptimize(server.copyWindowList(
        kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, 0));
}

BENCHMARK(captureBySocket)->Unit(benchmark::kMillisecond);
BENCHMARK(captureBySharedMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(captureWithoutOwnWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(captureUnderFullScreenOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(reducedCapture)->Unit(benchmark::kMillisecond);
BENCHMARK(windowList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolen::linux_backend

int main(int argc, char** argv) {
  using namespace tarvolen::linux_backend;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!connection()) {
    std::printf("x11_capture_bench: no X11 display; run it through bench/find.sh\n");
    return 0;
  }
  Scene scene;
  tarvolen::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double baseline = reporter.time("captureBySocket");
  std::printf("\nPer 1920 x 1080 capture (ms; ratio = root image through the socket / variant):\n");
  for (const char* name : {"captureBySocket", "captureBySharedMemory", "captureWithoutOwnWindow",
                           "captureUnderFullScreenOverlay", "reducedCapture", "windowList"}) {
    double t = reporter.time(name);
    if (t > 0) std::printf("  %-26s %8.2f ms  %6.2fx\n", name, t, baseline / t);
  }
  return 0;
}
