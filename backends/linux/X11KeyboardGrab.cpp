/*
 * Takes and gives back the keyboard and the Escape key on the root window, and replays caught keys
 * as sent events. The keyboard grab is shared with a background timer through the mutex-protected
 * `Guard`, so that either the main thread or the timer can end it, whichever comes first. Escape
 * is a separate passive grab that the timer does not touch. Replayed keys and the marker go to the
 * focused window if this connection made it, or keys go to the window that had the focus before
 * the grab.
 */
#include "backends/linux/X11KeyboardGrab.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/KeyEvent.h"

namespace tarvolen::linux_backend {

// What the main thread and the backstop timer share.
struct X11KeyboardGrab::Guard {
  // Held over the server call and the change of `holdsKeyboard` together, so that the two threads
  // agree on whether there is a grab to end.
  std::mutex mutex;
  xcb_connection_t* connection = nullptr;  // null once the grab object is gone
  bool holdsKeyboard = false;
  // Ties a timer to its own grab. The first grab makes it 1, its release 2, the next grab 3; the
  // first timer then finds 3 instead of 1 and leaves the new grab alone.
  std::uint64_t generation = 0;

  // Called with the lock held.
  void ungrabLocked() {
    if (!connection || !holdsKeyboard) return;
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    // A frozen keyboard (a synchronous press not yet allowed) thaws too.
    xcb_allow_events(connection, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    // The timer's thread may be the one here, with nobody else about to flush, and an unsent
    // request would free nothing.
    xcb_flush(connection);
    holdsKeyboard = false;
    ++generation;
  }
};

X11KeyboardGrab::X11KeyboardGrab(xcb_connection_t* connection, const X11Keymap& keymap,
                                 Runtime& runtime)
    : connection_(connection),
      root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root),
      keymap_(keymap),
      runtime_(runtime),
      guard_(std::make_shared<Guard>()) {
  guard_->connection = connection;
  static constexpr char kMarkerName[] = "_TARVOLEN_KEYS_SENT";
  auto cookie = xcb_intern_atom(connection_, 0, sizeof kMarkerName - 1, kMarkerName);
  if (auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr)) {
    markerType_ = reply->atom;
    std::free(reply);
  }
}

X11KeyboardGrab::~X11KeyboardGrab() {
  releaseEscape();
  std::lock_guard lock(guard_->mutex);
  guard_->ungrabLocked();
  // A timer may have locked its weak pointer already and be waiting for the mutex; the null stops
  // it from using the connection.
  guard_->connection = nullptr;
}

bool X11KeyboardGrab::grabKeyboard(std::uint32_t time) {
  // Read before the grab and kept even if that is refused; `sendToFormerFocus` uses it later, when
  // the focus may have moved.
  formerFocus_ = inputFocus();
  std::lock_guard lock(guard_->mutex);
  // The 0 after the connection (owner_events) has keys reported to the root window even while a
  // window of ours has the focus. Time 0 stands for the current time.
  auto cookie = xcb_grab_keyboard(connection_, 0, root_, time ? time : XCB_CURRENT_TIME,
                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  auto* reply = xcb_grab_keyboard_reply(connection_, cookie, nullptr);
  bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(reply);
  if (!granted) return false;
  guard_->holdsKeyboard = true;
  // A new grab while one is held also moves the number on, so the backstop counts from the latest
  // grab.
  std::uint64_t generation = ++guard_->generation;
  std::weak_ptr<Guard> weak = guard_;
  runtime_.globalQueue(QualityOfService::userInteractive).asyncAfter(kBackstop, [weak, generation] {
    auto guard = weak.lock();
    if (!guard) return;
    std::lock_guard lock(guard->mutex);
    if (guard->generation == generation) guard->ungrabLocked();
  });
  return true;
}

void X11KeyboardGrab::releaseKeyboard() {
  {
    // The lock ends before the round trip below, so the timer's thread need not wait for the
    // server.
    std::lock_guard lock(guard_->mutex);
    guard_->ungrabLocked();
  }
  // Once the reply is in, every key caught under the grab is in the event queue before it.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void X11KeyboardGrab::grabEscape() {
  releaseEscape();
  // Both lists are kept because the release must name the codes and masks that were grabbed, even
  // after the keymap has been reloaded.
  escapeKeycodes_ = keymap_.keycodesFor(kKeyEscape);
  escapeLocks_ = keymap_.lockCombinations();
  // The requests all go out before the first check, which saves a round trip for each. One Escape
  // key with Caps Lock and Num Lock makes four grabs.
  std::vector<xcb_void_cookie_t> cookies;
  for (xcb_keycode_t code : escapeKeycodes_)
    for (std::uint16_t locks : escapeLocks_)
      cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, locks, code,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  // Escape held by another client only costs the global Escape.
  for (auto cookie : cookies) std::free(xcb_request_check(connection_, cookie));
}

void X11KeyboardGrab::releaseEscape() {
  for (xcb_keycode_t code : escapeKeycodes_)
    for (std::uint16_t locks : escapeLocks_) xcb_ungrab_key(connection_, code, root_, locks);
  if (!escapeKeycodes_.empty()) xcb_flush(connection_);
  // An empty list also means that Escape is not held: `refreshEscape` then does nothing, and a
  // second release sends nothing.
  escapeKeycodes_.clear();
}

void X11KeyboardGrab::refreshEscape() {
  if (!escapeKeycodes_.empty()) grabEscape();
}

bool X11KeyboardGrab::isOwnWindow(xcb_window_t window) const {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  // A client's window ids share its base outside the mask. With base 0x04600000 and mask
  // 0x001fffff, 0x04600012 is ours and 0x04800012 is not. The first test rules out the special
  // focus values None and PointerRoot.
  return window > XCB_INPUT_FOCUS_POINTER_ROOT &&
         (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

// The server handles one connection's requests in order, so a marker sent after some keys arrives
// behind them. False means that no marker will come.
bool X11KeyboardGrab::sendMarker() {
  xcb_window_t focus = inputFocus();
  if (!isOwnWindow(focus) || markerType_ == XCB_ATOM_NONE) return false;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = focus;
  message.type = markerType_;
  xcb_send_event(connection_, 0, focus, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
  return true;
}

bool X11KeyboardGrab::isMarker(const xcb_client_message_event_t& message) const {
  return markerType_ != XCB_ATOM_NONE && message.type == markerType_;
}

xcb_window_t X11KeyboardGrab::inputFocus() const {
  auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  // A failed request reads as None, which the callers' window checks turn away.
  xcb_window_t focus = reply ? reply->focus : XCB_NONE;
  std::free(reply);
  return focus;
}

void X11KeyboardGrab::send(xcb_window_t window, const std::vector<CaughtKey>& keys) {
  for (const auto& key : keys) {
    xcb_key_press_event_t event;
    // The copy keeps the type (press or release), key code, state and time; only the fields that
    // depend on the receiving window are rewritten.
    std::memcpy(&event, key.native.data(), sizeof event);
    event.event = window;
    event.child = XCB_NONE;
    event.same_screen = 1;
    // No mask: the event goes to the window's creator, as the key it was.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
  }
  xcb_flush(connection_);
}

bool X11KeyboardGrab::sendToFocus(const std::vector<CaughtKey>& keys) {
  xcb_window_t focus = inputFocus();
  if (!isOwnWindow(focus)) return false;
  send(focus, keys);
  return true;
}

// Clients that read core key events take these (Qt, plain X clients); GTK 3 ignores them and shows
// focus rings afterwards, as after an Alt held down.
void X11KeyboardGrab::sendToFormerFocus(const std::vector<CaughtKey>& keys) {
  // None, PointerRoot and the root window itself are no client's window to type into, so the keys
  // are dropped.
  if (formerFocus_ > XCB_INPUT_FOCUS_POINTER_ROOT && formerFocus_ != root_)
    send(formerFocus_, keys);
}

}  // namespace tarvolen::linux_backend
