#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include "shell/ApplicationControl.h"

namespace tarvolen::app {

// The resident application's own lifecycle and windows on Qt. Windows are made by the interface
// layer and registered here by identifier; a relaunch hands the display over to the new instance
// and takes it back when that one does not come up.
class QtApplicationControl final : public ApplicationControl {
 public:
  struct Window {
    std::function<void()> show;  // shows, raises and focuses it
    std::function<void()> dismiss;
  };
  // What one instance holds of the display: its bus name (or lock) and its global shortcut.
  struct Handover {
    std::function<void()> release;
    std::function<void()> reclaim;
    // Whether a new instance holds the display now.
    std::function<bool()> taken;
  };
  static constexpr int kStartTimeoutMs = 10000;

  explicit QtApplicationControl(std::ostream& err) : err_(err) {}

  void addWindow(const std::string& id, Window window);
  void setHandover(Handover handover) { handover_ = std::move(handover); }
  // What a relaunch starts; this binary by default.
  void setProgram(std::string program) { program_ = std::move(program); }

  void activate() override;
  void terminate() override;
  void openWindow(const std::string& id) override;
  void dismissWindow(const std::string& id) override;
  void openNewInstance(std::function<void(std::optional<std::string>)> completion) override;

 private:
  void fail(const std::string& reason,
            const std::function<void(std::optional<std::string>)>& completion);

  std::ostream& err_;
  std::map<std::string, Window> windows_;
  std::string lastOpened_;
  Handover handover_;
  std::string program_;
  bool relaunching_ = false;
};

}  // namespace tarvolen::app
