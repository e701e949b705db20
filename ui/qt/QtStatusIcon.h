#pragma once

#include <QObject>
#include <iosfwd>
#include <memory>
#include <vector>

#include "shell/MenuContent.h"

class QMenu;
class QSystemTrayIcon;

namespace tarvolen {

// Tarvolen's icon in the desktop's status area with the menu of MenuContent. Qt serves both kinds
// of host: StatusNotifierItem over D-Bus when a watcher runs at start, XEmbed otherwise, and an
// XEmbed tray that appears later is docked into. Without any host the application runs on.
class QtStatusIcon final : public QObject {
 public:
  struct Options {
    // Without an update mechanism the update entry is left out.
    bool showsUpdateEntry = false;
  };

  // `notice` receives the one line said when the desktop has no status area.
  QtStatusIcon(MenuContent& content, Options options, std::ostream& notice);
  ~QtStatusIcon() override;

  static constexpr const char* kNoStatusAreaNotice =
      "Tarvolen: this desktop shows no status area; the shortcut still works, and "
      "`tarvolen settings` opens the settings window.";

  QMenu* menu() const { return menu_.get(); }
  QSystemTrayIcon* trayIcon() const { return tray_; }
  // The menu's entries as shown now, rebuilt from MenuContent.
  void rebuild();

 private:
  MenuContent& content_;
  Options options_;
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* tray_ = nullptr;
  std::vector<ObservableObject::Subscription> subscriptions_;
};

}  // namespace tarvolen
