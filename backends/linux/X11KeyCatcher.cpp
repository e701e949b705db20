/*
 * Turns X key events into `CaughtKey` values and links the hot-key service to the `GrabKeyCatcher`
 * that decides about them. Construction registers the object as the service's listener once the
 * grab and the policy exist, and destruction takes it off before they go. Each key is translated
 * with the service's keymap, and the policy's answer goes back as the verdict on whether the key
 * was taken.
 */
#include "backends/linux/X11KeyCatcher.h"

#include <cstring>

#include "backends/linux/X11KeyTable.h"

namespace tarvolen::linux_backend {

static_assert(sizeof(xcb_key_press_event_t) == sizeof(CaughtKey::native));

X11KeyCatcher::X11KeyCatcher(xcb_connection_t* connection, X11HotKeyService& service,
                             Runtime& runtime, KeyCatcherHandlers handlers)
    : service_(service),
      grab_(connection, service.keymap(), runtime),
      catcher_(grab_, runtime, std::move(handlers)) {
  service_.setListener(this);
}

X11KeyCatcher::~X11KeyCatcher() { service_.setListener(nullptr); }

KeyCatcherFactory X11KeyCatcher::factory(xcb_connection_t* connection, X11HotKeyService& service,
                                         Runtime& runtime) {
  return
      [connection, &service, &runtime](KeyCatcherHandlers handlers) -> std::unique_ptr<KeyCatcher> {
        return std::make_unique<X11KeyCatcher>(connection, service, runtime, std::move(handlers));
      };
}

bool X11KeyCatcher::handleKey(const xcb_key_press_event_t& key) {
  const X11Keymap& keymap = service_.keymap();
  CaughtKey caught;
  caught.isPress = key.response_type == XCB_KEY_PRESS;
  caught.nativeCode = key.detail;
  std::memcpy(caught.native.data(), &key, sizeof key);
  // Modifier keys and keys without a virtual key code go on without `event`; their native bytes
  // are still there to be sent on.
  if (auto keyCode = keymap.keyCodeFor(key.detail); keyCode && !keymap.isModifierKey(key.detail)) {
    // Bits 13 and 14, the layout group. Shift-a in the second group has state 0x2001, and the last
    // text is looked up with 0x2000: same layout, no Shift.
    constexpr std::uint16_t kGroupBits = 0x6000;
    caught.event =
        KeyEvent{*keyCode, modifierFlagsForX11(key.state), keymap.text(key.detail, key.state),
                 keymap.text(key.detail, key.state & kGroupBits)};
  }
  return catcher_.handleKey(caught);
}

}  // namespace tarvolen::linux_backend
