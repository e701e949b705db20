#pragma once

#include <xcb/xcb.h>

#include <memory>

#include "runtime/Runtime.h"

namespace tarvolen::linux_backend {

// Hot keys are grabbed in synchronous mode, so the whole keyboard of the desktop stays frozen from
// a press until the main thread has handled it. When the main queue has not served a task for
// `kStall` seconds, this thaws the keyboard from a background queue. The connection outlives it.
class X11KeyboardWatchdog {
 public:
  static constexpr double kInterval = 0.25;
  static constexpr double kStall = 0.75;

  X11KeyboardWatchdog(xcb_connection_t* connection, Runtime& runtime);
  ~X11KeyboardWatchdog();
  X11KeyboardWatchdog(const X11KeyboardWatchdog&) = delete;
  X11KeyboardWatchdog& operator=(const X11KeyboardWatchdog&) = delete;

  int thawCount() const;

 private:
  struct State;
  static void tick(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace tarvolen::linux_backend
