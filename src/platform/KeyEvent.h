#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvolen {

// Modifier-flag bits of key events.
inline constexpr std::uint64_t kModifierShift = 0x20000;
inline constexpr std::uint64_t kModifierControl = 0x40000;
inline constexpr std::uint64_t kModifierOption = 0x80000;
inline constexpr std::uint64_t kModifierCommand = 0x100000;

// Virtual key codes used by the logic.
inline constexpr std::uint32_t kKeyReturn = 36;
inline constexpr std::uint32_t kKeyTab = 48;
inline constexpr std::uint32_t kKeyDelete = 51;
inline constexpr std::uint32_t kKeyEscape = 53;
inline constexpr std::uint32_t kKeyKeypadEnter = 76;
inline constexpr std::uint32_t kKeyForwardDelete = 117;
inline constexpr std::uint32_t kKeyDown = 125;
inline constexpr std::uint32_t kKeyUp = 126;

// One key-down event in the platform vocabulary.
struct KeyEvent {
  std::uint32_t keyCode = 0;
  std::uint64_t modifierFlags = 0;
  std::optional<std::string> characters;  // UTF-8; none when the event carries no text
  // The text the key makes without modifiers (Control-Option-F gives "f"); none when unavailable.
  std::optional<std::string> charactersIgnoringModifiers;
  bool operator==(const KeyEvent&) const = default;
};

}  // namespace tarvolen
