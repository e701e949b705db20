#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/KeyEvent.h"
#include "platform/LocalKeyMonitors.h"
#include "platform/Localization.h"
#include "platform/Sound.h"
#include "shortcuts/HotKey.h"
#include "shortcuts/ShortcutSetting.h"

namespace tarvolen {

// The symbols of a modifier-flag set, always in the order ⌃ ⌥ ⇧ ⌘.
std::string modifierSymbols(std::uint64_t modifierFlags);

// The logic of the button that records the search shortcut: the next acceptable key combination
// becomes the shortcut. While recording, no global shortcut is active and every key press of the
// application goes to the recorder.
class ShortcutRecorder {
 public:
  static constexpr std::uint64_t kModifierMask = 0x1E0000;
  static constexpr std::uint64_t kCommandKeysMask = kShortcutCommandKeysMask;
  static constexpr double kMinimumLabelWidth = 96;

  enum class Style { primary, secondary };
  struct Label {
    std::string text;
    Style style = Style::primary;
    bool operator==(const Label&) const = default;
  };

  ShortcutRecorder(HotKeyBinding binding, ShortcutSetting& setting, LocalKeyMonitors& monitors,
                   Sound& sound, Localization& localization);
  // Leaving the screen ends recording.
  ~ShortcutRecorder();
  ShortcutRecorder(const ShortcutRecorder&) = delete;
  ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

  // The button's action.
  void toggle();
  void start();
  void stop();
  void handleKey(const KeyEvent& event);

  bool isRecording() const { return recording_; }
  bool hasMonitor() const { return monitor_.has_value(); }
  Label label();

 private:
  HotKeyBinding binding_;
  ShortcutSetting& setting_;
  LocalKeyMonitors& monitors_;
  Sound& sound_;
  Localization& localization_;
  bool recording_ = false;
  std::optional<LocalKeyMonitors::Token> monitor_;
};

}  // namespace tarvolen
