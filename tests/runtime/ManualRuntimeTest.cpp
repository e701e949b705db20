/*
 * Checks delayed work, group notification and observers, the first two on a virtual clock that the
 * test moves by hand. Closures are queued first; advance or runUntilIdle then runs them before the
 * expectations read what they recorded. Observers need no runtime, because set calls them
 * directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "backends/fake/ManualRuntime.h"
#include "runtime/DispatchGroup.h"
#include "runtime/Observable.h"

namespace tarvolen {
namespace {

TEST(ManualRuntime, RunsDelayedWorkInDueOrderOnTheVirtualClock) {
  fake::ManualRuntime rt;
  std::vector<int> order;
  auto t0 = rt.now();
  rt.mainQueue().asyncAfter(0.3, [&] { order.push_back(3); });
  rt.mainQueue().asyncAfter(0.1, [&] { order.push_back(1); });
  auto cancelled = WorkItem::make([&] { order.push_back(99); });
  rt.mainQueue().asyncAfter(0.2, cancelled);
  cancelled->cancel();
  rt.mainQueue().async([&] { order.push_back(0); });

  // 0.15 passes the 0.1 deadline but not 0.3. The undelayed closure comes first although it was
  // queued last, since order follows due time.
  rt.advance(0.15);
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  rt.advance(1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3}));
  EXPECT_DOUBLE_EQ(rt.now(), t0 + 1.15);
}

TEST(ManualRuntime, SleepCostsOnlyVirtualTime) {
  fake::ManualRuntime rt;
  auto t0 = rt.now();
  rt.clock().sleep(5);
  EXPECT_DOUBLE_EQ(rt.now(), t0 + 5);
}

TEST(DispatchGroup, NotifiesOnceEverythingHasLeft) {
  fake::ManualRuntime rt;
  auto worker = rt.makeConcurrentQueue("w", QualityOfService::userInitiated);
  auto group = std::make_shared<DispatchGroup>();
  int done = 0, notified = 0;
  for (int i = 0; i < 3; ++i) {
    // Entered before the work is queued, so the group cannot look empty while a task is still to
    // come.
    group->enter();
    worker->async([&, group] {
      ++done;
      group->leave();
    });
  }
  group->notify(rt.mainQueue(), [&] {
    EXPECT_EQ(done, 3);
    ++notified;
  });
  rt.runUntilIdle();
  EXPECT_EQ(notified, 1);

  // An empty group notifies at once.
  DispatchGroup empty;
  empty.notify(rt.mainQueue(), [&] { ++notified; });
  rt.runUntilIdle();
  EXPECT_EQ(notified, 2);
}

struct Counter : ObservableObject {
  Published<int> value{*this, 0};
};

TEST(Observable, NotifiesBeforeTheChangeTakesEffect) {
  Counter c;
  std::vector<int> seen;
  // The observer reads the value while being notified: set(1) records 0 and set(2) records 1.
  auto sub = c.observe([&] { seen.push_back(c.value()); });
  c.value.set(1);
  c.value.set(2);
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  sub.cancel();
  c.value.set(3);
  EXPECT_EQ(seen.size(), 2u);
}

TEST(ObservableDeathTest, WritingOffTheMainThreadStopsTheProcess) {
  // The threadsafe style starts the test program afresh for the child, which matters because the
  // statement creates a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Counter c;
        std::thread([&] { c.value.set(1); }).join();
      },
      "off the main thread");
}

}  // namespace
}  // namespace tarvolen
