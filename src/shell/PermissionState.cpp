#include "shell/PermissionState.h"

#include <cmath>

namespace tarvolen {

PermissionState::PermissionState(Runtime& runtime, Permissions& permissions,
                                 const Onboarding& onboarding)
    : runtime_(runtime),
      permissions_(permissions),
      onboarding_(onboarding),
      accessibility_(*this, permissions.isAccessibilityTrusted()),
      screenRecording_(*this, permissions.preflightScreenCapture()),
      closedApplications_(*this, permissions.closedApplications()),
      timer_(std::make_shared<PermissionState*>(this)) {
  nextTick_ = runtime_.now();
  scheduleTick();
}

PermissionState::~PermissionState() { stopPolling(); }

void PermissionState::poll() {
  accessibility_.set(permissions_.isAccessibilityTrusted());
  screenRecording_.set(permissions_.preflightScreenCapture());
  screenRecordingNeedsRelaunch_.set(onboarding_.screenRecordingRequested() && !screenRecording_());
  // Unlike the flags, the list is assigned only when it changes: it is rare and long to redraw.
  if (auto closed = permissions_.closedApplications(); closed != closedApplications_())
    closedApplications_.set(std::move(closed));
}

void PermissionState::stopPolling() {
  if (timer_) *timer_ = nullptr;
  timer_.reset();
}

void PermissionState::scheduleTick() {
  // A fixed cadence from creation; firings missed while the main thread was busy are skipped.
  TimePoint now = runtime_.now();
  nextTick_ += kPollInterval;
  if (nextTick_ <= now)
    nextTick_ += std::ceil((now - nextTick_) / kPollInterval + 1e-9) * kPollInterval;
  std::weak_ptr<PermissionState*> weak = timer_;
  runtime_.mainQueue().asyncAfter(nextTick_ - now, [weak] {
    auto self = weak.lock();
    if (!self || !*self) return;
    (*self)->poll();
    // poll() may have stopped the timer through an observer.
    if (auto again = weak.lock(); again && *again) (*again)->scheduleTick();
  });
}

}  // namespace tarvolen
