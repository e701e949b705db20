#pragma once

#include <memory>
#include <vector>

#include "platform/Permissions.h"
#include "runtime/Observable.h"
#include "runtime/Runtime.h"
#include "shell/Onboarding.h"

namespace tarvolen {

// The two permissions as the first-run window shows them, polled once a second while it exists.
class PermissionState final : public ObservableObject {
 public:
  static constexpr double kPollInterval = 1.0;
  // Shown under the list of closed applications.
  static constexpr const char* kClosedApplicationsNote =
      "Bu uygulamaların yazıları erişilebilirlikle okunamıyor, yalnızca ekran görüntüsünden "
      "tanınıyor. Okunabilmeleri için uygulamayı --force-renderer-accessibility seçeneğiyle başlat "
      "ya da oturuma ACCESSIBILITY_ENABLED=1 ortam değişkenini ekle.";

  PermissionState(Runtime& runtime, Permissions& permissions, const Onboarding& onboarding);
  ~PermissionState() override;

  bool accessibility() const { return accessibility_(); }
  bool screenRecording() const { return screenRecording_(); }
  // Screen Recording was asked for in this run and is still not in effect: it needs a restart.
  bool screenRecordingNeedsRelaunch() const { return screenRecordingNeedsRelaunch_(); }
  // Running applications whose text accessibility cannot give, with `kClosedApplicationsNote`.
  const std::vector<ClosedApplication>& closedApplications() const { return closedApplications_(); }

  // Every step assigns, so observers hear of each poll.
  void poll();
  void stopPolling();

 private:
  void scheduleTick();

  Runtime& runtime_;
  Permissions& permissions_;
  const Onboarding& onboarding_;
  Published<bool> accessibility_;
  Published<bool> screenRecording_;
  Published<bool> screenRecordingNeedsRelaunch_{*this, false};
  Published<std::vector<ClosedApplication>> closedApplications_;
  TimePoint nextTick_ = 0;
  // The timer holds this weakly; resetting it stops the polling.
  std::shared_ptr<PermissionState*> timer_;
};

}  // namespace tarvolen
