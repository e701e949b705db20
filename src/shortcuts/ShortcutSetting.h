#pragma once

#include <functional>
#include <optional>

#include "platform/Defaults.h"
#include "runtime/Observable.h"
#include "shortcuts/HotKey.h"
#include "shortcuts/HotKeyCenter.h"

namespace tarvolen {

// A two-way binding to an optional shortcut, as the recorder is given it by its host.
struct HotKeyBinding {
  std::function<std::optional<HotKey>()> get;
  std::function<void(const std::optional<HotKey>&)> set;
};

// The search shortcut: loaded from the defaults at creation, written back on every change, and kept
// registered except while the recorder captures a new one.
class ShortcutSetting final : public ObservableObject {
 public:
  static constexpr const char* kDefaultsKey = "searchHotKey";
  static HotKey defaultHotKey() { return HotKey{3, 0xC0000, "⌃⌥F"}; }

  // `action` is what the shortcut does when pressed (toggling the search).
  ShortcutSetting(Defaults& defaults, HotKeyCenter& center, std::function<void()> action);

  static void configureShared(Defaults& defaults, HotKeyCenter& center,
                              std::function<void()> action);
  static ShortcutSetting& shared();

  Published<HotKey> hotKey{*this, defaultHotKey()};
  // The last combination the system would not register (another client holds it), until one is
  // registered. After a refusal `hotKey` is back at the shortcut that works, when there is one.
  Published<std::optional<HotKey>> refusedHotKey{*this, std::nullopt};
  // Plain, not observed: suppresses registration while the recorder runs.
  bool isRecording = false;

  // Stores the shortcut, then registers it again.
  void save();
  // Replaces every registration by the current shortcut, unless recording. A refused combination
  // gives way to the last one that registered, which is registered and stored again.
  void registerCurrent();
  // The hosts' binding: a combination is assigned and saved; an empty value changes nothing.
  HotKeyBinding binding();

 private:
  Defaults& defaults_;
  HotKeyCenter& center_;
  std::function<void()> action_;
  std::optional<HotKey> working_;
};

}  // namespace tarvolen
