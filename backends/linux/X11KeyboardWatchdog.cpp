/*
 * Watches the main queue from a background timer and thaws the keyboard when that queue stalls. A
 * tick posts a small task, the beat, to the main queue, and later ticks check whether it has run.
 * The ticks keep the shared `State` alive and schedule one another until the watchdog's destructor
 * clears the connection. The mutex covers both threads, so destruction waits for a tick in
 * progress.
 */
#include "backends/linux/X11KeyboardWatchdog.h"

#include <mutex>

namespace tarvolen::linux_backend {

struct X11KeyboardWatchdog::State {
  std::mutex mutex;
  xcb_connection_t* connection = nullptr;  // null once the watchdog is gone
  Runtime* runtime = nullptr;
  bool beatPending = false;
  TimePoint beatSentAt = distantPast;
  int thaws = 0;
};

X11KeyboardWatchdog::X11KeyboardWatchdog(xcb_connection_t* connection, Runtime& runtime)
    : state_(std::make_shared<State>()) {
  state_->connection = connection;
  state_->runtime = &runtime;
  runtime.globalQueue(QualityOfService::userInteractive).asyncAfter(kInterval, [state = state_] {
    tick(state);
  });
}

X11KeyboardWatchdog::~X11KeyboardWatchdog() {
  std::lock_guard lock(state_->mutex);
  state_->connection = nullptr;
}

int X11KeyboardWatchdog::thawCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->thaws;
}

void X11KeyboardWatchdog::tick(const std::shared_ptr<State>& state) {
  std::lock_guard lock(state->mutex);
  // Ends the chain: nothing is scheduled after this return.
  if (!state->connection) return;
  Runtime& runtime = *state->runtime;
  TimePoint now = runtime.now();
  if (!state->beatPending) {
    state->beatPending = true;
    state->beatSentAt = now;
    std::weak_ptr<State> weak = state;
    runtime.mainQueue().async([weak] {
      if (auto alive = weak.lock()) {
        std::lock_guard lock(alive->mutex);
        alive->beatPending = false;
      }
    });
  } else if (now - state->beatSentAt >= kStall) {
    // Harmless when nothing is frozen.
    xcb_allow_events(state->connection, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(state->connection);
    ++state->thaws;
    // Starts the wait afresh. With a beat sent at 0, ticks at 0.25 and 0.5 do nothing, the one at
    // 0.75 thaws, and a lasting stall is thawed again at about 1.5.
    state->beatSentAt = now;
  }
  runtime.globalQueue(QualityOfService::userInteractive).asyncAfter(kInterval, [state] {
    tick(state);
  });
}

}  // namespace tarvolen::linux_backend
