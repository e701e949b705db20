/*
 * Filters key events through a tap that lives from start() to stop(). Escape is dropped and its
 * handler queued for as long as the tap exists. Other key-downs go to the session only before the
 * early deadline, and only while the focus check does not report focus.
 */
#include "shortcuts/EarlyKeyCatcher.h"

#include "platform/KeyEvent.h"

namespace tarvolen {

EarlyKeyCatcher::EarlyKeyCatcher(KeyTap& tap, Runtime& runtime, KeyCatcherHandlers handlers)
    : keyTap_(tap), runtime_(runtime), handlers_(std::move(handlers)) {}

EarlyKeyCatcher::~EarlyKeyCatcher() { stop(); }

KeyCatcherFactory EarlyKeyCatcher::factory(KeyTap& tap, Runtime& runtime) {
  return [&tap, &runtime](KeyCatcherHandlers handlers) -> std::unique_ptr<KeyCatcher> {
    return std::make_unique<EarlyKeyCatcher>(tap, runtime, std::move(handlers));
  };
}

void EarlyKeyCatcher::start() {
  // A repeated start() removes the old tap first, so at most one is held.
  stop();
  earlyDeadline_ = runtime_.now() + kEarlyWindow;
  // The tap is removed in stop(), which the destructor calls, so the callback never outlives us.
  auto tap = keyTap_.create([this](const TapEvent& event) { return handle(event); });
  if (!tap) return;
  tap_ = tap;
  keyTap_.setEnabled(*tap_, true);
}

void EarlyKeyCatcher::stop() {
  if (!tap_) return;
  keyTap_.setEnabled(*tap_, false);
  keyTap_.remove(*tap_);
  tap_.reset();
}

TapDisposition EarlyKeyCatcher::handle(const TapEvent& event) {
  if (event.type == TapEventType::tapDisabledByTimeout ||
      event.type == TapEventType::tapDisabledByUserInput) {
    // A disabled tap stays off until enabled again, which would leave Escape uncaught for the rest
    // of the session.
    if (tap_) keyTap_.setEnabled(*tap_, true);
    return TapDisposition::pass;
  }
  if (event.type != TapEventType::keyDown) return TapDisposition::pass;
  if (event.keyCode == kKeyEscape) {
    // Closing changes windows and session state, which must not happen inside the tap callback.
    if (handlers_.escape) runtime_.mainQueue().async(handlers_.escape);
    return TapDisposition::drop;
  }
  if (handlers_.isFocused && handlers_.isFocused()) return TapDisposition::pass;
  // Started at 10.0, the window takes keys before 11.5; at 11.5 exactly they pass.
  if (runtime_.now() >= earlyDeadline_ || !event.keyEvent) return TapDisposition::pass;
  if (handlers_.deliver) handlers_.deliver(*event.keyEvent);
  return TapDisposition::drop;
}

}  // namespace tarvolen
