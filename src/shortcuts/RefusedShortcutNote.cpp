#include "shortcuts/RefusedShortcutNote.h"

namespace tarvolen {

std::optional<std::string> refusedShortcutNote(const ShortcutSetting& setting,
                                               Localization& localization) {
  const auto& refused = setting.refusedHotKey();
  if (!refused) return std::nullopt;
  const HotKey& current = setting.hotKey();
  // With nothing that ever registered, the refused combination is still the current one.
  if (current == *refused) return localizedFormat(localization, kRefusedFormat, {refused->display});
  return localizedFormat(localization, kRefusedWithFallbackFormat,
                         {refused->display, current.display});
}

}  // namespace tarvolen
