#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tarvolen::linux_backend {

// One key of the ANSI (and ISO/JIS) layout: its virtual key code, the X key symbol it makes without
// modifiers on a US layout, and its X key code on an evdev keyboard (the same physical key).
struct X11Key {
  std::uint32_t keyCode;
  std::uint32_t keysym;
  std::uint8_t evdevKeycode;
};

// Every key a shortcut can be made of (modifier keys alone are none), and Escape.
std::span<const X11Key> x11KeyTable();

std::optional<X11Key> x11KeyForKeyCode(std::uint32_t keyCode);
// Keypad and letter symbols are matched in either case; nothing for a symbol of no table key.
std::optional<X11Key> x11KeyForKeysym(std::uint32_t keysym);
std::optional<X11Key> x11KeyForEvdevKeycode(std::uint8_t keycode);

// X modifier masks and modifier-flag bits: Shift, Control, Mod1 (Alt) is Option, Mod4 (Super) is
// Command; the lock modifiers and the others have no flag.
std::uint16_t x11ModifierMask(std::uint64_t modifierFlags);
std::uint64_t modifierFlagsForX11(std::uint16_t state);
// The same for the hot-key service's bits.
std::uint16_t x11ModifierMaskForService(std::uint32_t serviceModifiers);

}  // namespace tarvolen::linux_backend
