#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/KeyEvent.h"

namespace tarvolen {

// Event types a session-wide key tap sees, with the platform's numbers.
enum class TapEventType : std::uint32_t {
  keyDown = 10,
  tapDisabledByTimeout = 0xFFFFFFFE,
  tapDisabledByUserInput = 0xFFFFFFFF,
};

struct TapEvent {
  TapEventType type = TapEventType::keyDown;
  std::uint32_t keyCode = 0;
  // The event as an application key event; none when it cannot be converted.
  std::optional<KeyEvent> keyEvent;
  bool operator==(const TapEvent&) const = default;
};

enum class TapDisposition { pass, drop };

// A key-down tap ahead of every application of the login session. Its callback runs on the main
// thread and decides, per event, whether the event goes on to its target.
class KeyTap {
 public:
  using Token = std::uint64_t;
  using Callback = std::function<TapDisposition(const TapEvent&)>;

  virtual ~KeyTap() = default;
  // Creates the tap and attaches it to the main event loop, still disabled; nothing when the
  // process may not watch the keyboard.
  virtual std::optional<Token> create(Callback callback) = 0;
  virtual void setEnabled(Token tap, bool enabled) = 0;
  // Detaches and releases the tap; its callback is not called afterwards.
  virtual void remove(Token tap) = 0;
};

}  // namespace tarvolen
