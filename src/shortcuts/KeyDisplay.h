#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvolen {

// The name a shortcut's display text gives a key: the key's symbol for keys that type no visible
// character (↩ for Return, ⇥ for Tab, F5), else the key's text without modifiers in upper case,
// else
// "#" and the key code. Never a control character.
std::string keyDisplayName(std::uint32_t keyCode,
                           const std::optional<std::string>& charactersIgnoringModifiers);

}  // namespace tarvolen
