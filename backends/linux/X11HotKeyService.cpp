#include "backends/linux/X11HotKeyService.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "backends/linux/X11KeyTable.h"

namespace tarvolen::linux_backend {

namespace {

constexpr std::uint16_t kCommandModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_window_t rootOf(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

}  // namespace

X11HotKeyService::X11HotKeyService(xcb_connection_t* connection)
    : connection_(connection), root_(rootOf(connection)), keymap_(connection) {}

X11HotKeyService::~X11HotKeyService() {
  for (const auto& [handle, hotKey] : hotKeys_) ungrab(hotKey);
  xcb_flush(connection_);
}

void X11HotKeyService::installHandler(PressedHandler handler) { handler_ = std::move(handler); }

HotKeyService::Registration X11HotKeyService::registerHotKey(std::uint32_t keyCode,
                                                             std::uint32_t serviceModifiers,
                                                             EventHotKeyID id) {
  HotKey hotKey{keyCode, x11ModifierMaskForService(serviceModifiers), id, {}};
  if (std::int32_t status = grab(hotKey); status != 0) return {status, std::nullopt};
  Handle handle = nextHandle_++;
  hotKeys_.emplace(handle, std::move(hotKey));
  return {0, handle};
}

void X11HotKeyService::unregisterHotKey(Handle handle) {
  auto it = hotKeys_.find(handle);
  if (it == hotKeys_.end()) return;
  ungrab(it->second);
  xcb_flush(connection_);
  hotKeys_.erase(it);
}

std::int32_t X11HotKeyService::grab(HotKey& hotKey) {
  hotKey.keycodes = keymap_.keycodesFor(hotKey.keyCode);
  if (hotKey.keycodes.empty()) return kNoSuchKey;
  std::vector<xcb_void_cookie_t> cookies;
  for (xcb_keycode_t code : hotKey.keycodes)
    for (std::uint16_t locks : keymap_.lockCombinations())
      // Synchronous keyboard: nothing typed after the press moves on before we have seen it.
      cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, hotKey.modifiers | locks, code,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
  std::int32_t status = 0;
  for (auto cookie : cookies)
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
      if (status == 0) status = error->error_code;
      std::free(error);
    }
  if (status != 0) {
    // Ungrabbing only ever releases our own grabs, never the other client's.
    ungrab(hotKey);
    xcb_flush(connection_);
    hotKey.keycodes.clear();
  }
  return status;
}

void X11HotKeyService::ungrab(const HotKey& hotKey) {
  for (xcb_keycode_t code : hotKey.keycodes)
    for (std::uint16_t locks : keymap_.lockCombinations())
      xcb_ungrab_key(connection_, code, root_, hotKey.modifiers | locks);
}

void X11HotKeyService::regrabAll() {
  // The new grabs go in before the old ones go (a grab of our own is just replaced): a press sent
  // right after a keymap change, as input tools do, must not fall between them.
  using Combination = std::pair<xcb_keycode_t, std::uint16_t>;
  auto combinations = [this] {
    std::vector<Combination> all;
    for (const auto& [handle, hotKey] : hotKeys_)
      for (xcb_keycode_t code : hotKey.keycodes)
        for (std::uint16_t locks : keymap_.lockCombinations())
          all.emplace_back(code, hotKey.modifiers | locks);
    return all;
  };
  const auto old = combinations();
  keymap_.reload();
  for (auto& [handle, hotKey] : hotKeys_) grab(hotKey);
  const auto held = combinations();
  for (const auto& [code, modifiers] : old)
    if (std::find(held.begin(), held.end(), Combination{code, modifiers}) == held.end())
      xcb_ungrab_key(connection_, code, root_, modifiers);
  xcb_flush(connection_);
}

bool X11HotKeyService::handleEvent(const xcb_generic_event_t* event) {
  if (keymap_.isMappingChange(event)) {
    regrabAll();
    if (listener_) listener_->keymapChanged();
    return false;
  }
  if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
    return listener_ && listener_->handleClientMessage(
                            *reinterpret_cast<const xcb_client_message_event_t*>(event));
  // Sent events (our own key hand-over among them) go on to their window.
  if (event->response_type != XCB_KEY_PRESS && event->response_type != XCB_KEY_RELEASE)
    return false;
  const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
  // Only keys reported to the root come from grabs of ours; the others were typed into our windows.
  if (press->event != root_) return listener_ && listener_->handleWindowKey(*press);
  if (event->response_type == XCB_KEY_RELEASE) return listener_ && listener_->handleKey(*press);
  const std::uint16_t modifiers = press->state & kCommandModifiers;
  auto match = std::find_if(hotKeys_.begin(), hotKeys_.end(), [&](const auto& entry) {
    const HotKey& k = entry.second;
    return k.modifiers == modifiers &&
           std::find(k.keycodes.begin(), k.keycodes.end(), press->detail) != k.keycodes.end();
  });
  bool handled = false;
  if (match != hotKeys_.end()) {
    if (handler_) handler_(match->second.id);
    if (listener_) listener_->hotKeyPressed(*press);
    handled = true;
  } else {
    handled = listener_ && listener_->handleKey(*press);
  }
  // Also for a grab of a keymap just replaced: the keyboard never stays frozen.
  xcb_allow_events(connection_, XCB_ALLOW_ASYNC_KEYBOARD, press->time);
  xcb_flush(connection_);
  return handled;
}

}  // namespace tarvolen::linux_backend
