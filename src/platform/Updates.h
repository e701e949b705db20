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

// For a build without an update mechanism: a check never becomes possible, and the automatic-check
// preference lives only as long as the process.
class NoUpdates final : public Updates {
 public:
  void start() override {}
  bool automaticallyChecksForUpdates() override { return automaticallyChecks_; }
  void setAutomaticallyChecksForUpdates(bool value) override { automaticallyChecks_ = value; }
  std::unique_ptr<Observation> observeCanCheckForUpdates(
      std::function<void(bool)> handler) override {
    handler(false);
    return std::make_unique<Observation>();
  }
  void checkForUpdates() override {}

 private:
  bool automaticallyChecks_ = false;
};

}  // namespace tarvolen
