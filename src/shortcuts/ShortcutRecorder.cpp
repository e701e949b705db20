/*
 * Captures one key combination through a key monitor that exists only during recording. start()
 * raises the setting's isRecording flag and installs the monitor, which feeds handleKey(). A
 * clear, a cancel or an accepted combination ends in stop(), which removes the monitor and has the
 * setting register again, while an unacceptable key leaves recording on.
 */
#include "shortcuts/ShortcutRecorder.h"

#include "shortcuts/KeyDisplay.h"

namespace tarvolen {

std::string modifierSymbols(std::uint64_t flags) {
  std::string out;
  if (flags & kModifierControl) out += "⌃";
  if (flags & kModifierOption) out += "⌥";
  if (flags & kModifierShift) out += "⇧";
  if (flags & kModifierCommand) out += "⌘";
  return out;
}

ShortcutRecorder::ShortcutRecorder(HotKeyBinding binding, ShortcutSetting& setting,
                                   LocalKeyMonitors& monitors, Sound& sound,
                                   Localization& localization)
    : binding_(std::move(binding)),
      setting_(setting),
      monitors_(monitors),
      sound_(sound),
      localization_(localization) {}

ShortcutRecorder::~ShortcutRecorder() { stop(); }

void ShortcutRecorder::toggle() {
  if (recording_)
    stop();
  else
    start();
}

void ShortcutRecorder::start() {
  recording_ = true;
  // Set before the call below, which reads the flag and then only drops the registrations.
  setting_.isRecording = true;
  setting_.registerCurrent();
  // A second start must not leave a monitor behind that would swallow every key for good.
  if (monitor_) monitors_.removeMonitor(*monitor_);
  // Consumes every key while recording, so no window of the application sees it.
  monitor_ = monitors_.addKeyDownMonitor([this](const KeyEvent& event, WindowID) {
    handleKey(event);
    return true;
  });
}

void ShortcutRecorder::stop() {
  if (monitor_) {
    monitors_.removeMonitor(*monitor_);
    monitor_.reset();
  }
  // Destroying an idle recorder or stopping twice ends here and leaves the registrations alone.
  if (!recording_) return;
  recording_ = false;
  setting_.isRecording = false;
  setting_.registerCurrent();
}

void ShortcutRecorder::handleKey(const KeyEvent& event) {
  if (!recording_) return;
  std::uint64_t flags = event.modifierFlags & kModifierMask;
  std::uint32_t code = event.keyCode;
  // Only a bare Delete clears; with a modifier held it falls through to the checks below.
  if ((code == kKeyDelete || code == kKeyForwardDelete) && flags == 0) {
    binding_.set(std::nullopt);
    stop();
    return;
  }
  // Modifiers are not looked at, so no combination with Escape can be recorded.
  if (code == kKeyEscape) {
    stop();
    return;
  }
  if ((flags & kCommandKeysMask) == 0) {
    sound_.beep();
    return;
  }
  std::string display = modifierSymbols(flags);
  display += keyDisplayName(code, event.charactersIgnoringModifiers);
  // isRecording is still true here, so a binding made by ShortcutSetting::binding() stores the
  // value but registers nothing until stop() lowers the flag.
  binding_.set(HotKey{code, flags, std::move(display)});
  stop();
}

ShortcutRecorder::Label ShortcutRecorder::label() {
  if (recording_) return {localization_.localizedString("Kısayola bas…"), Style::primary};
  if (auto hotKey = binding_.get ? binding_.get() : std::nullopt)
    return {hotKey->display, Style::primary};
  return {localization_.localizedString("Kısayol ata"), Style::secondary};
}

}  // namespace tarvolen
