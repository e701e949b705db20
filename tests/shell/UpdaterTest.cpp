/*
 * Checks how Updater stands between an update service and the main queue. Whether a check is
 * possible reaches it through queued deliveries, so tests run the queue before reading it, while
 * the preference and the check itself go straight to the service.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeUpdates.h"
#include "backends/fake/ManualRuntime.h"
#include "shell/Updater.h"

namespace tarvolen {
namespace {

TEST(UpdaterTest, MirrorsTheServiceOnTheMainQueueAndPassesThePreferenceOn) {
  fake::ManualRuntime runtime;
  fake::FakeUpdates updates;
  updates.automaticallyChecks = true;
  updates.canCheck = true;
  Updater updater(updates, runtime.mainQueue());
  EXPECT_EQ(updates.startCount, 1);
  // The preference can be read right after creation, without running the queue.
  EXPECT_TRUE(updater.automaticallyChecks());
  EXPECT_FALSE(updater.canCheckForUpdates()) << "the current value arrives through the main queue";
  runtime.runUntilIdle();
  EXPECT_TRUE(updater.canCheckForUpdates());

  updates.setCanCheck(false);  // a check is running
  runtime.runUntilIdle();
  EXPECT_FALSE(updater.canCheckForUpdates());

  updater.setAutomaticallyChecks(false);
  EXPECT_FALSE(updater.automaticallyChecks());
  EXPECT_FALSE(updates.automaticallyChecks);
  // Exactly one write: taking over the initial value of true at creation must not write it back to
  // the service.
  EXPECT_EQ(updates.preferenceWrites, 1);

  updater.checkForUpdates();
  EXPECT_EQ(updates.checkCount, 1);
}

TEST(UpdaterTest, AReleasedUpdaterReceivesNothing) {
  fake::ManualRuntime runtime;
  fake::FakeUpdates updates;
  {
    Updater updater(updates, runtime.mainQueue());
    updates.setCanCheck(true);  // queued, not yet delivered
  }
  // Destruction unsubscribes, so no further changes are queued; the two deliveries already in the
  // queue still run below.
  EXPECT_EQ(updates.observerCount(), 0u);
  // The queued delivery finds the updater gone (the sanitizer build catches a dangling one).
  EXPECT_EQ(runtime.runUntilIdle(), 2);  // the value at creation and the change
}

TEST(UpdaterTest, WithoutAnUpdateMechanismNoCheckIsOffered) {
  fake::ManualRuntime runtime;
  NoUpdates none;
  Updater updater(none, runtime.mainQueue());
  runtime.runUntilIdle();
  EXPECT_FALSE(updater.canCheckForUpdates());
  updater.setAutomaticallyChecks(true);
  // The preference is stored even though no check can ever be offered.
  EXPECT_TRUE(none.automaticallyChecksForUpdates());
}

}  // namespace
}  // namespace tarvolen
