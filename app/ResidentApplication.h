#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/DesktopServices.h"
#include "platform/Defaults.h"
#include "platform/SystemLog.h"
#include "runtime/ThreadRuntime.h"

namespace tarvolen::app {

// The application that stays on the display: the search session with its find bar, overlay and
// keys, behind the global shortcut. Made on the main thread after the Qt application.
class ResidentApplication {
 public:
  explicit ResidentApplication(std::shared_ptr<linux_backend::X11Connection> x);
  ~ResidentApplication();
  ResidentApplication(const ResidentApplication&) = delete;
  ResidentApplication& operator=(const ResidentApplication&) = delete;

  // Registers the search shortcut; false (after the registry's log line) when it is refused.
  bool start();
  // Closes an open session and releases the shortcut. The process ends right after: the controller
  // and the queues it feeds live as long as the process.
  void shutdown();
  // `tarvolen open`: opens the find bar, or brings it forward, with the query typed in.
  void openFromCommand(const std::optional<std::string>& query);

  const std::string& accessibilityProblem() const { return desktop_->accessibilityProblem(); }
  const std::string& recognitionProblem() const { return desktop_->recognitionProblem(); }

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
  // Its main queue is the Qt event loop's.
  ThreadRuntime runtime_;
  std::unique_ptr<DesktopServices> desktop_;
};

}  // namespace tarvolen::app
