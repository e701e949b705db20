#include "shortcuts/ShortcutRecorder.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <vector>

namespace tarvolen {

namespace {

// Full Unicode upper case without locale rules, so "i" becomes "I" under every locale.
std::string upperCased(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
  std::vector<UChar> source(static_cast<std::size_t>(length) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF8(source.data(), length + 1, nullptr, text.data(), static_cast<int32_t>(text.size()),
                &status);
  if (U_FAILURE(status)) return text;
  std::vector<UChar> upper(static_cast<std::size_t>(length) * 3 + 1);
  status = U_ZERO_ERROR;
  int32_t upperLength = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()),
                                     source.data(), length, "", &status);
  if (U_FAILURE(status)) return text;
  std::string out(static_cast<std::size_t>(upperLength) * 3 + 1, '\0');
  int32_t outLength = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, upper.data(), upperLength,
              &status);
  if (U_FAILURE(status)) return text;
  out.resize(static_cast<std::size_t>(outLength));
  return out;
}

}  // namespace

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
  if (!recording_) return;
  recording_ = false;
  setting_.isRecording = false;
  setting_.registerCurrent();
}

void ShortcutRecorder::handleKey(const KeyEvent& event) {
  if (!recording_) return;
  std::uint64_t flags = event.modifierFlags & kModifierMask;
  std::uint32_t code = event.keyCode;
  if ((code == kKeyDelete || code == kKeyForwardDelete) && flags == 0) {
    binding_.set(std::nullopt);
    stop();
    return;
  }
  if (code == kKeyEscape) {
    stop();
    return;
  }
  if ((flags & kCommandKeysMask) == 0) {
    sound_.beep();
    return;
  }
  std::string name;
  if (event.charactersIgnoringModifiers) name = upperCased(*event.charactersIgnoringModifiers);
  // Appends rather than operator+: GCC 12 warns falsely (-Wrestrict) on that form at -O3.
  if (name.empty()) name.append("#").append(std::to_string(code));
  std::string display = modifierSymbols(flags);
  display += name;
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
