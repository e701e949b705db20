#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "platform/LocalKeyMonitors.h"
#include "platform/Localization.h"
#include "platform/Permissions.h"
#include "platform/Sound.h"
#include "shell/LaunchAtLogin.h"
#include "shell/Updater.h"
#include "shortcuts/ShortcutSetting.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tarvolen {

class QtClosedApplicationsView;
class QtShortcutRecorderButton;

// The window "Tarvolen Ayarları": the search shortcut, the login item and, where there is an update
// mechanism, the update entries. It renders the shared services and keeps no state of its own.
class QtSettingsWindow final : public QWidget {
 public:
  struct Dependencies {
    ShortcutSetting& shortcut;
    LaunchAtLogin& launchAtLogin;
    Updater& updater;
    LocalKeyMonitors& keyMonitors;
    Sound& sound;
    Localization& localization;
    // Asked for the applications closed to accessibility each time the window is shown.
    Permissions& permissions;
    // Without an update mechanism the update section is left out.
    bool showsUpdates = false;
    std::optional<std::string> version;
  };

  explicit QtSettingsWindow(Dependencies deps, QWidget* parent = nullptr);

  QtShortcutRecorderButton* recorderButton() const { return recorder_; }
  QCheckBox* launchAtLoginSwitch() const { return launchAtLogin_; }
  QLabel* refusedLabel() const { return refused_; }
  QLabel* errorLabel() const { return error_; }
  QtClosedApplicationsView* closedApplications() const { return closed_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  Dependencies deps_;
  QtShortcutRecorderButton* recorder_ = nullptr;
  QLabel* refused_ = nullptr;
  QCheckBox* launchAtLogin_ = nullptr;
  QWidget* approvalRow_ = nullptr;
  QLabel* error_ = nullptr;
  QtClosedApplicationsView* closed_ = nullptr;
  QWidget* closedSection_ = nullptr;
  QWidget* updates_ = nullptr;
  QCheckBox* automaticChecks_ = nullptr;
  QLabel* version_ = nullptr;
  QPushButton* checkNow_ = nullptr;
};

}  // namespace tarvolen
