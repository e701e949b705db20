/*
 * Declares the setup window, which receives the services it works with in one Dependencies struct
 * and keeps that struct for as long as it lives. It owns a PermissionState, and its accessors lend
 * out that object and the child widgets without passing ownership. The state dies with the window,
 * so a reference from permissionState() must not be kept longer.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/LocalKeyMonitors.h"
#include "platform/Localization.h"
#include "platform/Permissions.h"
#include "platform/Sound.h"
#include "runtime/Runtime.h"
#include "shell/LaunchAtLogin.h"
#include "shell/Onboarding.h"
#include "shell/PermissionState.h"
#include "shortcuts/ShortcutSetting.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tarvolen {

class QtClosedApplicationsView;
class QtPermissionRow;
class QtShortcutRecorderButton;

// The window "Tarvolen Kurulumu": the two permissions, polled once a second while the window lives,
// the search shortcut, the login item and "Başla".
class QtOnboardingWindow final : public QWidget {
 public:
  // Apart from the two callbacks the fields are references, so the objects behind them must
  // outlive the window. They also leave the struct without a default constructor: a caller has to
  // fill it in field order.
  struct Dependencies {
    Runtime& runtime;
    Permissions& permissions;
    Onboarding& onboarding;
    ShortcutSetting& shortcut;
    LaunchAtLogin& launchAtLogin;
    LocalKeyMonitors& keyMonitors;
    Sound& sound;
    Localization& localization;
    std::function<void()> requestAccessibilityPermission;
    std::function<void()> relaunch;
  };

  explicit QtOnboardingWindow(Dependencies deps, QWidget* parent = nullptr);
  ~QtOnboardingWindow() override;

  PermissionState& permissionState() { return *state_; }
  QtPermissionRow* accessibilityRow() const { return rows_[0]; }
  QtPermissionRow* screenRecordingRow() const { return rows_[1]; }
  QWidget* relaunchRow() const { return relaunchRow_; }
  QtClosedApplicationsView* closedApplications() const { return closed_; }
  QPushButton* startButton() const { return start_; }
  QCheckBox* launchAtLoginSwitch() const { return launchAtLogin_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void render();

  Dependencies deps_;
  std::unique_ptr<PermissionState> state_;
  // Index 0 is the accessibility row and index 1 the screen recording row; the accessors above
  // rely on that order.
  QtPermissionRow* rows_[2] = {nullptr, nullptr};
  QWidget* relaunchRow_ = nullptr;
  QtClosedApplicationsView* closed_ = nullptr;
  QtShortcutRecorderButton* recorder_ = nullptr;
  QCheckBox* launchAtLogin_ = nullptr;
  QPushButton* start_ = nullptr;
};

}  // namespace tarvolen
