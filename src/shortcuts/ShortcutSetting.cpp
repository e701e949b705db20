/*
 * Keeps one shortcut in step between the observable value, the defaults and the hot key center. A
 * change made through binding() is stored first and then registered, and a refusal may roll both
 * the value and the stored copy back to the last shortcut that registered. Construction only
 * loads; nothing is registered until save() or registerCurrent() runs.
 */
#include "shortcuts/ShortcutSetting.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "runtime/SharedInstance.h"

namespace tarvolen {

namespace {

// Empty for a missing, wrongly typed or undecodable value, which leaves the constructor's default
// in place.
std::optional<HotKey> loadStored(Defaults& defaults) {
  auto value = defaults.object(ShortcutSetting::kDefaultsKey);
  if (!value) return std::nullopt;
  const auto* data = std::get_if<DefaultsData>(&*value);
  if (!data) return std::nullopt;
  auto hotKey = decodeHotKey(std::string(data->begin(), data->end()));
  // A hand-edited bare letter would otherwise be taken from every application.
  if (!hotKey || !holdsCommandKey(*hotKey)) return std::nullopt;
  return hotKey;
}
}  // namespace

ShortcutSetting::ShortcutSetting(Defaults& defaults, HotKeyCenter& center,
                                 std::function<void()> action)
    : defaults_(defaults), center_(center), action_(std::move(action)) {
  if (auto stored = loadStored(defaults_)) hotKey.set(*stored);
}

void ShortcutSetting::configureShared(Defaults& defaults, HotKeyCenter& center,
                                      std::function<void()> action) {
  // The defaults and the center are captured by reference and kept by the instance, so both must
  // outlive it.
  SharedInstance<ShortcutSetting>::configure([&defaults, &center, action = std::move(action)] {
    return new ShortcutSetting(defaults, center, action);
  });
}

ShortcutSetting& ShortcutSetting::shared() { return SharedInstance<ShortcutSetting>::get(); }

namespace {
void store(Defaults& defaults, const HotKey& hotKey) {
  std::string json = encodeHotKey(hotKey);
  defaults.set(ShortcutSetting::kDefaultsKey, DefaultsData(json.begin(), json.end()));
}
}  // namespace

void ShortcutSetting::save() {
  store(defaults_, hotKey());
  registerCurrent();
}

void ShortcutSetting::registerCurrent() {
  center_.unregisterAll();
  if (isRecording) return;
  const HotKey wanted = hotKey();
  if (center_.registerHotKey(wanted, action_)) {
    working_ = wanted;
    if (refusedHotKey()) refusedHotKey.set(std::nullopt);
    return;
  }
  refusedHotKey.set(wanted);
  // No fallback exists before a first success in this run, as working_ is not loaded from the
  // defaults.
  if (!working_ || *working_ == wanted) return;
  // Keep the shortcut the user had rather than leave none that works.
  if (center_.registerHotKey(*working_, action_)) {
    // With ⌃⌥F working and ⌘K refused, ⌃⌥F becomes current again and overwrites the ⌘K that save()
    // had just stored.
    hotKey.set(*working_);
    store(defaults_, *working_);
  }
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
