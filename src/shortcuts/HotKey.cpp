#include "shortcuts/HotKey.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/HotKeyService.h"
#include "platform/KeyEvent.h"

namespace tarvolen {

namespace {

// An unsigned integer no larger than `max`; a float counts when it is a whole number in range, as
// the stored form is read back by decoders that do not tell 3 from 3.0.
std::optional<std::uint64_t> unsignedMember(const nlohmann::json& object, const char* key,
                                            std::uint64_t max) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    if (v <= max) return v;
    return std::nullopt;
  }
  if (it->is_number_integer()) {
    auto v = it->get<std::int64_t>();
    if (v >= 0 && static_cast<std::uint64_t>(v) <= max) return static_cast<std::uint64_t>(v);
    return std::nullopt;
  }
  if (it->is_number_float()) {
    double d = it->get<double>();
    if (std::isfinite(d) && d >= 0 && d == std::floor(d) && d <= static_cast<double>(max) &&
        d < 18446744073709551616.0)
      return static_cast<std::uint64_t>(d);
  }
  return std::nullopt;
}

}  // namespace

std::string encodeHotKey(const HotKey& hotKey) {
  nlohmann::json j = {
      {"keyCode", hotKey.keyCode}, {"modifiers", hotKey.modifiers}, {"display", hotKey.display}};
  // Replace invalid UTF-8 rather than throw: a display text always comes from our own key names.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<HotKey> decodeHotKey(std::string_view json) {
  auto j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto keyCode = unsignedMember(j, "keyCode", std::numeric_limits<std::uint32_t>::max());
  auto modifiers = unsignedMember(j, "modifiers", std::numeric_limits<std::uint64_t>::max());
  auto display = j.find("display");
  if (!keyCode || !modifiers || display == j.end() || !display->is_string()) return std::nullopt;
  return HotKey{static_cast<std::uint32_t>(*keyCode), *modifiers, display->get<std::string>()};
}

std::uint32_t hotKeyServiceModifiers(std::uint64_t flags) {
  std::uint32_t out = 0;
  if (flags & kModifierShift) out |= kHotKeyServiceShift;
  if (flags & kModifierControl) out |= kHotKeyServiceControl;
  if (flags & kModifierOption) out |= kHotKeyServiceOption;
  if (flags & kModifierCommand) out |= kHotKeyServiceCommand;
  return out;
}

}  // namespace tarvolen
