#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "backends/linux/X11Keymap.h"
#include "platform/HotKeyService.h"

namespace tarvolen::linux_backend {

// Told of the presses of our hot keys, and given the other keys reported to the root window (those
// of the listener's own grabs).
class X11KeyListener {
 public:
  virtual ~X11KeyListener() = default;
  // Before the keyboard is thawed; the press's handler is queued already.
  virtual void hotKeyPressed(const xcb_key_press_event_t& press) = 0;
  // True when the key was the listener's.
  virtual bool handleKey(const xcb_key_press_event_t& key) = 0;
  // After the keymap changed and the hot keys were grabbed again.
  virtual void keymapChanged() = 0;
  // A key typed into one of our own windows; true to keep it from the window.
  virtual bool handleWindowKey(const xcb_key_press_event_t&) { return false; }
  // A client message sent to one of our windows; true when it was the listener's.
  virtual bool handleClientMessage(const xcb_client_message_event_t&) { return false; }
};

// Global hot keys as passive grabs on the root window, one for every combination of the lock
// modifiers, taken again after a keymap change. The keyboard freezes at each press until the press
// is handled here (so that the early key catcher can take it over before another key slips
// through); every press is thawed, whoever listens. Fed with every event of its connection
// through `handleEvent`, on the main thread.
//
// In the application: one service over Qt's connection (QX11Application::connection()), fed by
// X11NativeEventFilter; HotKeyCenter over it; X11KeyCatcher::factory for the search controller;
// an X11KeyboardWatchdog beside them.
class X11HotKeyService final : public HotKeyService {
 public:
  // X's status for a combination another client holds.
  static constexpr std::int32_t kBadAccess = 10;
  // The keyboard has no key for the virtual key code.
  static constexpr std::int32_t kNoSuchKey = -1;

  explicit X11HotKeyService(xcb_connection_t* connection);
  ~X11HotKeyService() override;
  X11HotKeyService(const X11HotKeyService&) = delete;
  X11HotKeyService& operator=(const X11HotKeyService&) = delete;

  void installHandler(PressedHandler handler) override;
  Registration registerHotKey(std::uint32_t keyCode, std::uint32_t serviceModifiers,
                              EventHotKeyID id) override;
  void unregisterHotKey(Handle handle) override;

  // At most one (the early key catcher); null for none.
  void setListener(X11KeyListener* listener) { listener_ = listener; }

  // True when the event was a key of ours or of the listener.
  bool handleEvent(const xcb_generic_event_t* event);

  const X11Keymap& keymap() const { return keymap_; }

 private:
  struct HotKey {
    std::uint32_t keyCode = 0;
    std::uint16_t modifiers = 0;
    EventHotKeyID id;
    std::vector<xcb_keycode_t> keycodes;  // grabbed, in every lock combination
  };
  // The status of the first refusal, 0 when every grab was taken; a refusal leaves none taken.
  std::int32_t grab(HotKey& hotKey);
  void ungrab(const HotKey& hotKey);
  void regrabAll();

  xcb_connection_t* connection_;
  xcb_window_t root_;
  X11Keymap keymap_;
  PressedHandler handler_;
  X11KeyListener* listener_ = nullptr;
  std::map<Handle, HotKey> hotKeys_;
  Handle nextHandle_ = 1;
};

}  // namespace tarvolen::linux_backend
