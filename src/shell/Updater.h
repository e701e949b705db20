#pragma once

#include <memory>

#include "platform/Updates.h"
#include "runtime/DispatchQueue.h"
#include "runtime/Observable.h"

namespace tarvolen {

// The update mechanism as the menu and the settings window see it.
class Updater final : public ObservableObject {
 public:
  // Starts the mechanism and mirrors its can-check state, delivered on the main queue.
  Updater(Updates& updates, DispatchQueue& mainQueue);
  ~Updater() override;

  // Made and started on first use.
  static void configureShared(Updates& updates, DispatchQueue& mainQueue);
  static Updater& shared();

  bool canCheckForUpdates() const { return canCheckForUpdates_(); }
  bool automaticallyChecks() const { return automaticallyChecks_(); }
  void setAutomaticallyChecks(bool value);
  // A user-initiated check; callers bring the application to the front first.
  void checkForUpdates() { updates_.checkForUpdates(); }

 private:
  Updates& updates_;
  Published<bool> canCheckForUpdates_{*this, false};
  Published<bool> automaticallyChecks_{*this, false};
  std::shared_ptr<Updater*> self_ = std::make_shared<Updater*>(this);
  std::unique_ptr<Updates::Observation> observation_;
};

}  // namespace tarvolen
