#pragma once

#include <functional>
#include <memory>

namespace tarvolen {

// A software-update mechanism. A backend without one never allows a check.
class Updates {
 public:
  // Keeps an observation alive; dropping it stops the deliveries.
  class Observation {
   public:
    virtual ~Observation() = default;
  };

  virtual ~Updates() = default;
  // Starts the updater.
  virtual void start() = 0;
  virtual bool automaticallyChecksForUpdates() = 0;
  virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
  // Delivers the current can-check state at once and every change afterwards, on any thread.
  virtual std::unique_ptr<Observation> observeCanCheckForUpdates(
      std::function<void(bool)> handler) = 0;
  // A user-initiated check with the mechanism's own windows.
  virtual void checkForUpdates() = 0;
};

}  // namespace tarvolen
