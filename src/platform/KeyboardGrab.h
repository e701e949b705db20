#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/KeyEvent.h"

namespace tarvolen {

// One key event taken while the whole keyboard is ours.
struct CaughtKey {
  bool isPress = true;
  std::uint32_t nativeCode = 0;  // the physical key, to pair a release with its press
  // Nothing for modifier keys and keys without a virtual key code.
  std::optional<KeyEvent> event;
  std::array<std::uint8_t, 32> native{};  // the window system's own event, for sending it on
  bool operator==(const CaughtKey&) const = default;
};

// Window-system grabs of the whole keyboard and of Escape (main thread). Every operation is safe to
// repeat; releasing what is not held does nothing.
class KeyboardGrab {
 public:
  virtual ~KeyboardGrab() = default;
  // `time` is the event time of the press that asks for it, 0 for now. False when refused.
  virtual bool grabKeyboard(std::uint32_t time) = 0;
  // Returns once the window system has taken the release in; keys caught before it still arrive.
  virtual void releaseKeyboard() = 0;
  virtual void grabEscape() = 0;
  virtual void releaseEscape() = 0;
  // Sends the keys, as typed, to the window of ours that has the input focus; false, sending
  // nothing, when the focus is not ours.
  virtual bool sendToFocus(const std::vector<CaughtKey>& keys) = 0;
  // Sends a marker to the same window behind what was sent so far; the catcher is told when it
  // comes back, and so knows that every key typed before it has reached us. False when the focus
  // is not ours.
  virtual bool sendMarker() = 0;
  // Sends the keys to the window that had the input focus when the keyboard was grabbed: the
  // releases of keys it saw pressed (the shortcut's modifiers) belong to it.
  virtual void sendToFormerFocus(const std::vector<CaughtKey>& keys) = 0;
};

}  // namespace tarvolen
