/*
 * Turns the current permission state into the first-run window's content: two rows in a fixed
 * order, each pairing its granted state with the action that asks for it. The result is a
 * snapshot, so a later change needs another call.
 */
#include "shell/OnboardingView.h"

namespace tarvolen {

OnboardingView OnboardingView::make(const PermissionState& permissions) {
  OnboardingView view;
  view.rows = {
      {"Erişilebilirlik",
       "Uygulamalardaki metinleri okumak, ekranda görünmeyen sonuçlara kaydırmak ve Esc ile "
       "kapatmak için.",
       permissions.accessibility(), Action::requestAccessibility},
      {"Ekran Kaydı",
       "Seçilemeyen yazıları bulmak için ekran görüntüsü Mac'inde tanınır; hiçbir görüntü "
       "kaydedilmez ya da gönderilmez.",
       permissions.screenRecording(), Action::requestScreenRecording},
  };
  view.showsRelaunchRow = permissions.screenRecordingNeedsRelaunch();
  return view;
}

}  // namespace tarvolen
