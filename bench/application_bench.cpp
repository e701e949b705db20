// The resident application as a person meets it: the time from the shortcut to the focused find
// bar, and from a keystroke to changed overlay pixels with the hits already gathered (the search
// waits 80 ms after the last keystroke by design). Baseline in the same run: a keystroke into a GTK
// entry until its pixels change, the echo of a plain toolkit. Starts its own headless desktop.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/linux/X11Connection.h"
#include "bench/HeadlessDesktop.h"
#include "tests/linux/TestApp.h"

namespace {

using namespace std::chrono_literals;
using tarvolen::Rect;
using tarvolen::linux_backend::X11Connection;
using tarvolen::testing::ChildProcess;
using tarvolen::testing::GtkApp;
using Clock = std::chrono::steady_clock;

// Every sample of each benchmark, for medians.
std::map<std::string, std::vector<double>> samples;

// Takes a copy, so sorting leaves the caller's samples in the order they were recorded. An even
// count averages the two middle values: {1, 2, 3, 10} gives 2.5. No samples gives 0, which main
// prints as it is and also uses to skip the ratios.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Two connections to one display: Xlib only maps keysyms to keycodes, while xcb sends the input
// and reads pixels and focus. A null `resident` means that startup failed, so each benchmark tests
// it before anything else.
struct Desktop {
  std::shared_ptr<X11Connection> x = X11Connection::open();
  Display* xlib = XOpenDisplay(nullptr);
  std::unique_ptr<GtkApp> app;
  std::unique_ptr<ChildProcess> resident;
};

Desktop& desktop() {
  // Built on the first call and shared by the benchmarks, which therefore meet the state the one
  // before left behind.
  static Desktop* d = [] {
    auto* made = new Desktop;
    made->app = std::make_unique<GtkApp>();
    if (!made->app->waitUntilReady()) return made;
    // With exec the shell's process becomes the application, so the pid of this child is the one
    // ourWindowFocused looks for on the window.
    made->resident = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/bin/sh", "-c", std::string("exec ") + TARVOLEN_BIN + " 2>/dev/null"});
    sleep(3);
    return made;
  }();
  return *d;
}

// Only queues the event; the caller flushes once its whole sequence is queued. A keysym is reduced
// to its physical key and no Shift is added, so XK_B presses the same key as XK_b.
void key(Desktop& d, KeySym sym, bool press) {
  xcb_keycode_t code = XKeysymToKeycode(d.xlib, sym);
  xcb_test_fake_input(d.x->get(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                      XCB_NONE, 0, 0, 0);
}

void tap(Desktop& d, KeySym sym) {
  key(d, sym, true);
  key(d, sym, false);
  xcb_flush(d.x->get());
}

// The modifiers go down first and come up last, so that both are held when F is pressed.
void shortcut(Desktop& d) {
  key(d, XK_Control_L, true);
  key(d, XK_Alt_L, true);
  key(d, XK_f, true);
  key(d, XK_f, false);
  key(d, XK_Alt_L, false);
  key(d, XK_Control_L, false);
  xcb_flush(d.x->get());
}

// Reads the root window, so the result is what the screen shows there, whichever window drew it.
// Waiting for the reply makes each call a round trip to the server; a failed request gives an
// empty vector.
std::vector<std::uint32_t> pixels(Desktop& d, const Rect& r) {
  auto cookie =
      xcb_get_image(d.x->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, d.x->root(),
                    static_cast<int16_t>(r.minX()), static_cast<int16_t>(r.minY()),
                    static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height()), ~0u);
  std::vector<std::uint32_t> out;
  if (auto* reply = xcb_get_image_reply(d.x->get(), cookie, nullptr)) {
    auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    // The length is in bytes, and each pixel is taken as 32 bits.
    out.assign(data, data + xcb_get_image_data_length(reply) / 4);
    std::free(reply);
  }
  return out;
}

// Seconds until the pixels of `r` differ from what they were when called; negative at 2 s.
template <class Act>
double untilChanged(Desktop& d, const Rect& r, Act act) {
  // Captured before the clock starts, so this round trip is not part of the measured time. The
  // later captures are, and they set the resolution.
  auto before = pixels(d, r);
  auto start = Clock::now();
  act();
  while (Clock::now() - start < 2s)
    if (pixels(d, r) != before) return std::chrono::duration<double>(Clock::now() - start).count();
  return -1;
}

// Compares the process id that the focused window declares with `pid`. A window without that
// property counts as not ours.
bool ourWindowFocused(Desktop& d, pid_t pid) {
  auto* reply = xcb_get_input_focus_reply(d.x->get(), xcb_get_input_focus(d.x->get()), nullptr);
  if (!reply) return false;
  xcb_window_t w = reply->focus;
  std::free(reply);
  auto owner = d.x->cardinals(w, d.x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
  return owner && !owner->empty() && static_cast<pid_t>((*owner)[0]) == pid;
}

void BM_ShortcutToFocusedBar(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.resident) return state.SkipWithError("the desktop did not start");
  for (auto _ : state) {
    auto start = Clock::now();
    shortcut(d);
    // Polls without sleeping, since a pause would be added to the measured time.
    while (!ourWindowFocused(d, d.resident->pid()) && Clock::now() - start < 3s) {
    }
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(t);
    samples["focus"].push_back(t);
    tap(d, XK_Escape);
    auto closed = Clock::now();
    // The focus must have left the bar before the next round, or that round's wait would end at
    // once. This and the pause below lie outside the reported time.
    while (ourWindowFocused(d, d.resident->pid()) && Clock::now() - closed < 3s) {
    }
    usleep(200 * 1000);
  }
}

// The "i" of "Beni": the hit box grows over it with the fourth letter and shrinks with Backspace.
void BM_KeystrokeToOverlay(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.resident) return state.SkipWithError("the desktop did not start");
  const Rect word = d.app->word("Beni");
  // A strip two pixels wide just inside the right edge: for a word with maxX 100, minY 50 and
  // height 16 it covers x 97 and 98 and y 51 to 64.
  const Rect lastLetter(word.maxX() - 3, word.minY() + 1, 2, word.height() - 2);
  shortcut(d);
  usleep(300 * 1000);
  for (KeySym s : {XK_B, XK_e, XK_n}) tap(d, s);
  sleep(3);  // the first scan gathers the hits
  bool grow = true;
  for (auto _ : state) {
    // Letter and Backspace alternate, so each round undoes the last and the query swings between
    // three and four letters.
    double t = untilChanged(d, lastLetter, [&] { tap(d, grow ? XK_i : XK_BackSpace); });
    if (t < 0) return state.SkipWithError("the overlay did not change");
    state.SetIterationTime(t);
    samples["overlay"].push_back(t);
    grow = !grow;
    // Longer than the search's 80 ms delay, so the delayed search is due before the next round
    // takes its snapshot.
    usleep(150 * 1000);
  }
  tap(d, XK_Escape);
  usleep(300 * 1000);
}

void BM_KeystrokeIntoGtkEntry(benchmark::State& state) {
  Desktop& d = desktop();
  if (!d.resident) return state.SkipWithError("the desktop did not start");
  const Rect entry = d.app->widget("entry");
  // Clicks 20 pixels inside the right edge at mid height to put the keyboard focus in the entry,
  // where the faked keys then go.
  std::system(("xdotool mousemove " + std::to_string(int(entry.maxX() - 20)) + " " +
               std::to_string(int(entry.midY())) + " click 1")
                  .c_str());
  usleep(300 * 1000);
  bool grow = true;
  for (auto _ : state) {
    double t = untilChanged(d, entry, [&] { tap(d, grow ? XK_x : XK_BackSpace); });
    if (t < 0) return state.SkipWithError("the entry did not change");
    state.SetIterationTime(t);
    samples["echo"].push_back(t);
    grow = !grow;
    usleep(50 * 1000);
  }
}

// Manual time reports only what SetIterationTime was given, leaving out the pauses and the closing
// of the bar. The iteration counts are fixed, so the sleeps cannot stretch the run without limit.
BENCHMARK(BM_KeystrokeIntoGtkEntry)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortcutToFocusedBar)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeToOverlay)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the benchmarks, because desktop() opens its display connections on first use.
  tarvolen::enterHeadlessDesktop(argc, argv, TARVOLEN_DESKTOP_SH);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double echo = median(samples["echo"]) * 1000;
  const double overlay = median(samples["overlay"]) * 1000;
  const double focus = median(samples["focus"]) * 1000;
  std::printf(
      "medians: GTK entry echo %.1f ms, keystroke to overlay %.1f ms (target 100 ms), "
      "shortcut to focused bar %.1f ms\n",
      echo, overlay, focus);
  // Without echo samples, as when a filter leaves that benchmark out, the median is 0 and there is
  // nothing to divide by.
  if (echo > 0)
    std::printf("ratios to the GTK echo: overlay %.1f, focused bar %.1f\n", overlay / echo,
                focus / echo);
  return 0;
}
