#pragma once

#include <memory>
#include <optional>

#include "platform/KeyTap.h"
#include "runtime/Runtime.h"
#include "search/KeyCatcher.h"

namespace tarvolen {

// Takes keys typed during the first moments of a session, before the panel has focus, away from the
// application they were meant for; Escape anywhere closes the session while the tap exists.
class EarlyKeyCatcher final : public KeyCatcher {
 public:
  static constexpr double kEarlyWindow = 1.5;

  EarlyKeyCatcher(KeyTap& tap, Runtime& runtime, KeyCatcherHandlers handlers);
  ~EarlyKeyCatcher() override;

  // Makes catchers for the search controller.
  static KeyCatcherFactory factory(KeyTap& tap, Runtime& runtime);

  void start() override;
  void stop() override;

  bool isRunning() const { return tap_.has_value(); }
  TimePoint earlyDeadline() const { return earlyDeadline_; }

  // The tap's callback (main thread).
  TapDisposition handle(const TapEvent& event);

 private:
  KeyTap& keyTap_;
  Runtime& runtime_;
  KeyCatcherHandlers handlers_;
  std::optional<KeyTap::Token> tap_;
  TimePoint earlyDeadline_ = distantPast;
};

}  // namespace tarvolen
