#include "shortcuts/ShortcutSetting.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tarvolen {

namespace {
std::once_flag sharedOnce;
ShortcutSetting* sharedSetting = nullptr;

std::optional<HotKey> loadStored(Defaults& defaults) {
  auto value = defaults.object(ShortcutSetting::kDefaultsKey);
  if (!value) return std::nullopt;
  const auto* data = std::get_if<DefaultsData>(&*value);
  if (!data) return std::nullopt;
  return decodeHotKey(std::string(data->begin(), data->end()));
}
}  // namespace

ShortcutSetting::ShortcutSetting(Defaults& defaults, HotKeyCenter& center,
                                 std::function<void()> action)
    : defaults_(defaults), center_(center), action_(std::move(action)) {
  if (auto stored = loadStored(defaults_)) hotKey.set(*stored);
}

void ShortcutSetting::configureShared(Defaults& defaults, HotKeyCenter& center,
                                      std::function<void()> action) {
  std::call_once(sharedOnce,
                 [&] { sharedSetting = new ShortcutSetting(defaults, center, std::move(action)); });
}

ShortcutSetting& ShortcutSetting::shared() {
  if (!sharedSetting) {
    std::fprintf(stderr, "Tarvolen: ShortcutSetting::shared() used before configureShared()\n");
    std::abort();
  }
  return *sharedSetting;
}

void ShortcutSetting::save() {
  std::string json = encodeHotKey(hotKey());
  defaults_.set(kDefaultsKey, DefaultsData(json.begin(), json.end()));
  registerCurrent();
}

void ShortcutSetting::registerCurrent() {
  center_.unregisterAll();
  if (!isRecording) center_.registerHotKey(hotKey(), action_);
}

HotKeyBinding ShortcutSetting::binding() {
  return HotKeyBinding{[this]() -> std::optional<HotKey> { return hotKey(); },
                       [this](const std::optional<HotKey>& value) {
                         if (!value) return;
                         hotKey.set(*value);
                         save();
                       }};
}

}  // namespace tarvolen
