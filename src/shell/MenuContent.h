#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Permissions.h"
#include "platform/Workspace.h"
#include "runtime/Observable.h"
#include "shell/ApplicationControl.h"
#include "shell/SearchSession.h"
#include "shell/Updater.h"
#include "shortcuts/ShortcutSetting.h"

namespace tarvolen {

enum class MenuCommand { openSearch, openOnboarding, openSettings, checkForUpdates, quit };

struct KeyEquivalent {
  std::string key;
  std::uint64_t modifiers = 0;
  bool operator==(const KeyEquivalent&) const = default;
};

struct MenuEntry {
  bool isSeparator = false;
  std::string title;
  bool isEnabled = true;
  std::optional<KeyEquivalent> keyEquivalent;
  std::optional<MenuCommand> command;
  bool operator==(const MenuEntry&) const = default;
};

// The status-bar menu: its entries, rebuilt whenever it is shown or the shortcut or the update
// state changes, and what choosing one does.
class MenuContent {
 public:
  static constexpr const char* kTitle = "Tarvolen";
  static constexpr const char* kSymbolName = "text.magnifyingglass";

  struct Dependencies {
    ShortcutSetting& shortcut;
    Updater& updater;
    Permissions& permissions;
    SearchSession& search;
    ApplicationControl& application;
    Workspace& workspace;
  };

  explicit MenuContent(Dependencies deps) : deps_(deps) {}

  std::vector<MenuEntry> entries();
  void perform(MenuCommand command);
  // Calls `rebuild` whenever the shortcut or the update state is about to change; as with every
  // observer, the new value is readable only once the current task is done, so queue the rebuild.
  std::vector<ObservableObject::Subscription> observe(ObservableObject::Observer rebuild);

 private:
  Dependencies deps_;
};

}  // namespace tarvolen
