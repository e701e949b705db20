// Key event to handler on X11: a plain key typed through XTest and delivered to a focused window of
// ours (the baseline), and the search shortcut typed the same way, frozen by its synchronous root
// grab, thawed by the hot-key service and run by HotKeyCenter from the main queue; the same again
// with the early key catcher taking the whole keyboard at the press and giving it back. Each
// iteration types a press and its release. Needs a display: run it under tests/linux/desktop.sh.
//
// Prints the time per key and the ratio variant / baseline.

#include <benchmark/benchmark.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "backends/fake/FakeSystemLog.h"
#include "backends/fake/ManualRuntime.h"
#include "backends/linux/X11Connection.h"
#include "backends/linux/X11HotKeyService.h"
#include "backends/linux/X11KeyCatcher.h"
#include "bench/TimeKeepingReporter.h"
#include "shortcuts/HotKeyCenter.h"

namespace tarvolen::linux_backend {
namespace {

constexpr xcb_keycode_t kControl = 37, kAlt = 64;  // an evdev keyboard, as Xvfb's

struct Desk {
  Desk() {
    xcb_connection_t* c = ours->get();
    std::uint32_t values[] = {0xffffff, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, ours->root(), 100, 100, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, ours->screen()->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, window);
    for (int i = 0; i < 200; ++i) {
      auto* attributes =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
      bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attributes);
      if (viewable) break;
    }
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }

  void fake(bool press, xcb_keycode_t code) {
    xcb_test_fake_input(typist->get(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code,
                        XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(typist->get());
  }
  // Waits for the next key event of `type`, handing every event to the service on the way.
  void await(std::uint8_t type) {
    while (xcb_generic_event_t* e = xcb_wait_for_event(ours->get())) {
      bool found = (e->response_type & 0x7f) == type;
      service.handleEvent(e);
      std::free(e);
      if (found) return;
    }
  }

  std::shared_ptr<X11Connection> ours = X11Connection::open();
  std::shared_ptr<X11Connection> typist = X11Connection::open();
  xcb_window_t window = xcb_generate_id(ours->get());
  fake::ManualRuntime runtime;
  X11HotKeyService service{ours->get()};
  fake::FakeSystemLog log;
  HotKeyCenter center{service, runtime.mainQueue(), log};
};

Desk& desk() {
  static Desk d;
  return d;
}

void plainKey(benchmark::State& state) {
  Desk& d = desk();
  xcb_keycode_t g = d.service.keymap().keycodesFor(5).front();
  for (auto _ : state) {
    d.fake(true, g);
    d.await(XCB_KEY_PRESS);
    d.fake(false, g);
    d.await(XCB_KEY_RELEASE);
  }
}

// Holds Control and Option around the loop, so that each iteration is the F key alone.
void pressShortcut(benchmark::State& state, int& handled) {
  Desk& d = desk();
  xcb_keycode_t f = d.service.keymap().keycodesFor(3).front();
  d.fake(true, kControl);
  d.fake(true, kAlt);
  for (auto _ : state) {
    int before = handled;
    d.fake(true, f);
    while (handled == before) {
      d.await(XCB_KEY_PRESS);
      d.runtime.runUntilIdle();
    }
    d.fake(false, f);
    d.await(XCB_KEY_RELEASE);
  }
  d.fake(false, kAlt);
  d.fake(false, kControl);
}

void shortcutToHandler(benchmark::State& state) {
  Desk& d = desk();
  int handled = 0;
  d.center.unregisterAll();
  d.center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] { ++handled; });
  pressShortcut(state, handled);
  d.center.unregisterAll();
}

void shortcutWithKeyboardTakeOver(benchmark::State& state) {
  Desk& d = desk();
  int handled = 0;
  X11KeyCatcher catcher(d.ours->get(), d.service, d.runtime,
                        KeyCatcherHandlers{[] { return true; }, [](const KeyEvent&) {}, [] {}});
  d.center.unregisterAll();
  // Opens and at once hands over to a focused panel: the keyboard is taken and given back.
  d.center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] {
    ++handled;
    catcher.start();
    catcher.stop();
  });
  pressShortcut(state, handled);
  d.center.unregisterAll();
}

BENCHMARK(plainKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(shortcutToHandler)->Unit(benchmark::kMicrosecond);
BENCHMARK(shortcutWithKeyboardTakeOver)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvolen::linux_backend

int main(int argc, char** argv) {
  using namespace tarvolen::linux_backend;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!X11Connection::open()) {
    std::printf("x11_keys_bench: no X11 display; run it under tests/linux/desktop.sh\n");
    return 0;
  }
  tarvolen::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double baseline = reporter.time("plainKey");
  std::printf("\nPer key press and release (us; ratio = variant / plain key to a window):\n");
  for (const char* name : {"plainKey", "shortcutToHandler", "shortcutWithKeyboardTakeOver"}) {
    double t = reporter.time(name);
    if (t > 0 && baseline > 0) std::printf("  %-30s %8.1f us  %6.2fx\n", name, t, t / baseline);
  }
  return 0;
}
