#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tarvolen::linux_backend {

// The server's current keyboard mapping as the key code table needs it: X key codes of virtual key
// codes and back, the masks of the lock modifiers, and the text a key makes. Read at creation and
// again after each `reload`; `isMappingChange` tells which events call for one.
class X11Keymap {
 public:
  explicit X11Keymap(xcb_connection_t* connection);
  ~X11Keymap();
  X11Keymap(const X11Keymap&) = delete;
  X11Keymap& operator=(const X11Keymap&) = delete;

  void reload();
  // A core MappingNotify of the keyboard, or an XKB map or new-keyboard notice.
  bool isMappingChange(const xcb_generic_event_t* event) const;

  // The keys that make the virtual key code's symbol (without modifiers first, then with Shift),
  // else the key at its place on an evdev keyboard; empty when the keyboard has none.
  std::vector<xcb_keycode_t> keycodesFor(std::uint32_t keyCode) const;
  std::optional<std::uint32_t> keyCodeFor(xcb_keycode_t keycode) const;
  bool isModifierKey(xcb_keycode_t keycode) const;

  // Every combination of the lock modifiers this keymap has (Caps Lock, Num Lock, Scroll Lock),
  // starting with none.
  const std::vector<std::uint16_t>& lockCombinations() const { return lockCombinations_; }
  std::uint16_t lockMask() const { return lockMask_; }

  // The text of a press in modifier state `state`; nothing when it makes none.
  std::optional<std::string> text(xcb_keycode_t keycode, std::uint16_t state) const;

 private:
  std::uint32_t keysym(xcb_keycode_t keycode, int column) const;
  std::uint16_t modifierMaskOf(std::uint32_t keysym) const;

  xcb_connection_t* connection_;
  std::uint8_t xkbFirstEvent_ = 0;
  std::int32_t deviceID_ = -1;
  xcb_keycode_t minKeycode_ = 8;
  xcb_keycode_t maxKeycode_ = 255;
  int keysymsPerKeycode_ = 0;
  std::vector<std::uint32_t> keysyms_;
  int keycodesPerModifier_ = 0;
  std::vector<xcb_keycode_t> modifierMap_;
  std::uint16_t lockMask_ = 0;
  std::vector<std::uint16_t> lockCombinations_{0};
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
};

}  // namespace tarvolen::linux_backend
