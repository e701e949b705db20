/*
 * Simulates an updater with counters and a can-check flag that is pushed to observers. An observer
 * hears the current value on subscribing and each value set afterwards, until the observation it
 * was given is destroyed.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/Updates.h"

namespace tarvolen::fake {

// An update mechanism whose can-check state the test sets.
class FakeUpdates final : public Updates {
 public:
  void start() override { ++startCount; }
  bool automaticallyChecksForUpdates() override { return automaticallyChecks; }
  void setAutomaticallyChecksForUpdates(bool value) override {
    automaticallyChecks = value;
    ++preferenceWrites;
  }
  std::unique_ptr<Observation> observeCanCheckForUpdates(
      std::function<void(bool)> handler) override {
    auto id = nextID_++;
    // Has to come before the move below, which leaves handler unfit to call.
    handler(canCheck);
    (*observers_)[id] = std::move(handler);
    return std::make_unique<Token>(observers_, id);
  }
  void checkForUpdates() override { ++checkCount; }

  void setCanCheck(bool value) {
    canCheck = value;
    // Walks a copy, so a handler may add or drop observers during the round. Setting the same
    // value again still notifies.
    auto copy = *observers_;
    for (auto& [id, handler] : copy) handler(value);
  }
  std::size_t observerCount() const { return observers_->size(); }

  bool automaticallyChecks = false;
  bool canCheck = false;
  int startCount = 0;
  int preferenceWrites = 0;
  int checkCount = 0;

 private:
  using Observers = std::map<int, std::function<void(bool)>>;
  struct Token final : Observation {
    Token(std::weak_ptr<Observers> o, int i) : observers(std::move(o)), id(i) {}
    ~Token() override {
      // The weak pointer lets a token outlive the updater: lock then yields null and there is
      // nothing to erase.
      if (auto o = observers.lock()) o->erase(id);
    }
    std::weak_ptr<Observers> observers;
    int id;
  };
  std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
  int nextID_ = 1;
};

}  // namespace tarvolen::fake
