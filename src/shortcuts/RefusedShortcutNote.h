#pragma once

#include <optional>
#include <string>

#include "platform/Localization.h"
#include "shortcuts/ShortcutSetting.h"

namespace tarvolen {

inline constexpr const char* kRefusedWithFallbackFormat =
    "%@ kaydedilemedi: başka bir uygulama onu kullanıyor. %@ çalışmaya devam ediyor.";
inline constexpr const char* kRefusedFormat =
    "%@ kaydedilemedi: başka bir uygulama onu kullanıyor.";

// What the settings window says about a combination the system would not register, naming the
// shortcut that still works; nothing while the shortcut is registered.
std::optional<std::string> refusedShortcutNote(const ShortcutSetting& setting,
                                               Localization& localization);

}  // namespace tarvolen
