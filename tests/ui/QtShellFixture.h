#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "backends/fake/FakeDefaults.h"
#include "backends/fake/FakeHotKeyService.h"
#include "backends/fake/FakeLoginItems.h"
#include "backends/fake/FakePermissions.h"
#include "backends/fake/FakeSound.h"
#include "backends/fake/FakeSystemLog.h"
#include "backends/fake/FakeUpdates.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "shell/LaunchAtLogin.h"
#include "shell/Onboarding.h"
#include "shell/Updater.h"
#include "shortcuts/HotKeyCenter.h"
#include "shortcuts/ShortcutSetting.h"
#include "tests/shell/ShellFakes.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/QtLocalKeyMonitors.h"

namespace tarvolen::testing {

// The shell's services on the fakes, for the real Qt windows (offscreen); keys reach the windows'
// recorder through the Qt key monitors, as in the application.
class QtShellTest : public ::testing::Test {
 protected:
  QtShellTest() {
    testApplication();
    setting.registerCurrent();
  }

  // Lets the manual main queue and then the views run.
  void settle() {
    runtime.runUntilIdle();
    QCoreApplication::processEvents();
  }

  fake::ManualRuntime runtime;
  fake::FakeDefaults defaults;
  fake::FakeHotKeyService hotKeys;
  fake::FakeSystemLog log;
  fake::FakeLoginItems loginItems;
  fake::FakePermissions permissions;
  fake::FakeUpdates updates;
  fake::FakeWorkspace workspace;
  fake::FakeSound sound;
  Untranslated localization;
  RecordingApplication application;
  QtLocalKeyMonitors keyMonitors;
  HotKeyCenter center{hotKeys, runtime.mainQueue(), log};
  int toggles = 0;
  ShortcutSetting setting{defaults, center, [this] { ++toggles; }};
  LaunchAtLogin launchAtLogin{loginItems, localization};
  Updater updater{updates, runtime.mainQueue()};
  Onboarding onboarding{defaults, permissions, workspace, application};
};

}  // namespace tarvolen::testing
