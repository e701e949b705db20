/*
 * Describes the first-run window as plain values, apart from any drawing. The fixed wording is
 * held in constants, while an instance carries just the parts that depend on the permissions and
 * is filled by make.
 */
#pragma once

#include <string>
#include <vector>

#include "shell/PermissionState.h"

namespace tarvolen {

// What the first-run window shows of the permissions, read afresh on every render.
struct OnboardingView {
  // A row only names its action; running it is left to the code that shows the window.
  enum class Action { requestAccessibility, requestScreenRecording };

  struct PermissionRow {
    std::string title;
    std::string detail;
    bool granted = false;  // a check mark; otherwise an "İzin Ver" button running `action`
    Action action = Action::requestAccessibility;
    bool operator==(const PermissionRow&) const = default;
  };

  static constexpr const char* kWindowTitle = "Tarvolen Kurulumu";
  static constexpr const char* kWelcome = "Tarvolen'a hoş geldin";
  static constexpr const char* kIntroduction =
      "Ekranda gördüğün her yazıyı, hangi uygulamada olursa olsun Safari'deki gibi bulur ve "
      "vurgular.";
  static constexpr const char* kGrant = "İzin Ver";
  static constexpr const char* kRelaunchNote =
      "Ekran Kaydı izni Tarvolen yeniden açılınca geçerli olur.";
  static constexpr const char* kRelaunch = "Yeniden Aç";
  static constexpr const char* kShortcutLabel = "Arama kısayolu";
  static constexpr const char* kLaunchAtLoginSwitch = "Mac açılınca başlat";
  static constexpr const char* kFooter = "Tarvolen menü çubuğunda büyüteç simgesiyle çalışır.";
  static constexpr const char* kStart = "Başla";

  // Empty in a default-made view; make fills it.
  std::vector<PermissionRow> rows;
  // Kept apart from the rows' granted flags, because it comes from its own query of the permission
  // state.
  bool showsRelaunchRow = false;
  // Compares the rows with their wording and the relaunch flag, so two snapshots are equal only
  // when they would show the same content.
  bool operator==(const OnboardingView&) const = default;

  static OnboardingView make(const PermissionState& permissions);
};

}  // namespace tarvolen
