#include "shell/Updater.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tarvolen {

namespace {
std::once_flag sharedOnce;
Updates* sharedUpdates = nullptr;
DispatchQueue* sharedQueue = nullptr;
}  // namespace

Updater::Updater(Updates& updates, DispatchQueue& mainQueue) : updates_(updates) {
  updates_.start();
  automaticallyChecks_.set(updates_.automaticallyChecksForUpdates());
  std::weak_ptr<Updater*> weak = self_;
  DispatchQueue* queue = &mainQueue;
  observation_ = updates_.observeCanCheckForUpdates([weak, queue](bool canCheck) {
    queue->async([weak, canCheck] {
      if (auto self = weak.lock(); self && *self) (*self)->canCheckForUpdates_.set(canCheck);
    });
  });
}

Updater::~Updater() {
  *self_ = nullptr;
  observation_.reset();
}

void Updater::configureShared(Updates& updates, DispatchQueue& mainQueue) {
  sharedUpdates = &updates;
  sharedQueue = &mainQueue;
}

Updater& Updater::shared() {
  static Updater* instance = nullptr;
  std::call_once(sharedOnce, [] {
    if (!sharedUpdates) {
      std::fprintf(stderr, "Tarvolen: Updater::shared() used before configureShared()\n");
      std::abort();
    }
    instance = new Updater(*sharedUpdates, *sharedQueue);
  });
  return *instance;
}

void Updater::setAutomaticallyChecks(bool value) {
  automaticallyChecks_.set(value);
  updates_.setAutomaticallyChecksForUpdates(automaticallyChecks_());
}

}  // namespace tarvolen
