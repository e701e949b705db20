/*
 * Mirrors the update mechanism into published values. The can-check state arrives through an
 * observation that hops to the main queue, while the automatic-check choice is read once at
 * construction and afterwards written through.
 */
#include "shell/Updater.h"

#include "runtime/SharedInstance.h"

namespace tarvolen {

Updater::Updater(Updates& updates, DispatchQueue& mainQueue) : updates_(updates) {
  updates_.start();
  automaticallyChecks_.set(updates_.automaticallyChecksForUpdates());
  std::weak_ptr<Updater*> weak = self_;
  DispatchQueue* queue = &mainQueue;
  // The callback captures only a weak reference, so a change still queued at destruction finds
  // nothing to update.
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
  SharedInstance<Updater>::configure(
      [&updates, &mainQueue] { return new Updater(updates, mainQueue); });
}

Updater& Updater::shared() { return SharedInstance<Updater>::get(); }

void Updater::setAutomaticallyChecks(bool value) {
  automaticallyChecks_.set(value);
  updates_.setAutomaticallyChecksForUpdates(automaticallyChecks_());
}

}  // namespace tarvolen
