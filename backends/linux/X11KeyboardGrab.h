#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <vector>

#include "backends/linux/X11Keymap.h"
#include "platform/KeyboardGrab.h"
#include "runtime/Runtime.h"

namespace tarvolen::linux_backend {

// Grabs of the whole keyboard and of Escape on the root window, and the hand-over of caught keys to
// our focused window as sent events. A held keyboard is released by a background timer
// `kBackstop` seconds after the grab even when the main thread never gets to it. The connection
// and the keymap outlive the object.
class X11KeyboardGrab final : public KeyboardGrab {
 public:
  static constexpr double kBackstop = 2.0;

  X11KeyboardGrab(xcb_connection_t* connection, const X11Keymap& keymap, Runtime& runtime);
  ~X11KeyboardGrab() override;
  X11KeyboardGrab(const X11KeyboardGrab&) = delete;
  X11KeyboardGrab& operator=(const X11KeyboardGrab&) = delete;

  bool grabKeyboard(std::uint32_t time) override;
  void releaseKeyboard() override;
  void grabEscape() override;
  void releaseEscape() override;
  bool sendToFocus(const std::vector<CaughtKey>& keys) override;
  // A client message of our own type, sent to the focused window of ours.
  bool sendMarker() override;
  bool isMarker(const xcb_client_message_event_t& message) const;
  void sendToFormerFocus(const std::vector<CaughtKey>& keys) override;
  // Grabs Escape again with the current keymap, if it is held.
  void refreshEscape();

  // Whether the window was made by this connection, so that sent events come back to it.
  bool isOwnWindow(xcb_window_t window) const;

 private:
  struct Guard;
  xcb_window_t inputFocus() const;
  void send(xcb_window_t window, const std::vector<CaughtKey>& keys);

  xcb_connection_t* connection_;
  xcb_window_t root_;
  const X11Keymap& keymap_;
  Runtime& runtime_;
  std::shared_ptr<Guard> guard_;
  xcb_atom_t markerType_ = XCB_ATOM_NONE;
  xcb_window_t formerFocus_ = XCB_NONE;
  std::vector<xcb_keycode_t> escapeKeycodes_;
  std::vector<std::uint16_t> escapeLocks_;
};

}  // namespace tarvolen::linux_backend
