#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvolen {

// One key combination with the text shown for it; modifiers are key-event modifier-flag bits.
struct HotKey {
  std::uint32_t keyCode = 0;
  std::uint64_t modifiers = 0;
  std::string display;
  bool operator==(const HotKey&) const = default;
};

// Control, Option or Command: what makes a combination a shortcut rather than typing.
inline constexpr std::uint64_t kShortcutCommandKeysMask = 0x1C0000;
inline bool holdsCommandKey(const HotKey& hotKey) {
  return (hotKey.modifiers & kShortcutCommandKeysMask) != 0;
}

// The JSON object {"keyCode", "modifiers", "display"}.
std::string encodeHotKey(const HotKey& hotKey);
// Nothing unless the text is an object with all three members of the right types.
std::optional<HotKey> decodeHotKey(std::string_view json);

// The hot-key service's modifier bits for modifier-flag bits; other bits are dropped.
std::uint32_t hotKeyServiceModifiers(std::uint64_t modifierFlags);

}  // namespace tarvolen
