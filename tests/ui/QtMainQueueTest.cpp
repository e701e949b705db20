/*
 * Checks the order, timing, thread and lifetime of tasks put on the main queue. Tasks run only
 * while the test processes Qt events, so everything queued before that point waits, and the order
 * seen afterwards is the queue's own. The recorded values stand for the tasks and show which ran
 * when.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/ui/QtTestSupport.h"
#include "ui/qt/QtMainQueue.h"

namespace tarvolen {
namespace {

using testing::processEventsUntil;
using testing::testApplication;

TEST(QtMainQueueTest, RunsTasksInOrderAndDelayedOnesWhenDue) {
  testApplication();
  QtMainQueue queue;
  std::vector<int> order;
  auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration lateRanAfter{};
  // Queued first but due last, so it shows that due time, not the order of the calls, decides
  // between delayed tasks.
  queue.asyncAfter(0.03, [&] {
    lateRanAfter = std::chrono::steady_clock::now() - start;
    order.push_back(100);
  });
  queue.asyncAfter(0.01, [&] { order.push_back(10); });
  // A negative delay counts as already due. Being queued before the loop, this task runs ahead of
  // 1 to 5.
  queue.asyncAfter(-1, [&] { order.push_back(0); });
  for (int i = 1; i <= 5; ++i) queue.async([&order, i] { order.push_back(i); });
  EXPECT_TRUE(order.empty()) << "async must not run inline";

  // Three delayed tasks and five immediate ones make eight.
  ASSERT_TRUE(processEventsUntil([&] { return order.size() == 8; }));
  // Qt's timers count whole milliseconds on their own clock.
  EXPECT_GE(lateRanAfter, std::chrono::milliseconds(29));
  // A task already due keeps its place in the queue; the others run by due time.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 10, 100}));
}

TEST(QtMainQueueTest, TasksQueuedFromAnotherThreadRunOnTheMainThreadInOrder) {
  testApplication();
  QtMainQueue queue;
  QThread* mainThread = QThread::currentThread();
  std::vector<int> order;
  bool allOnMain = true;
  // One task on a wrong thread turns allOnMain false for good. The vector has no lock, as the
  // tasks are expected to run on the main thread alone.
  auto record = [&](int value) {
    allOnMain = allOnMain && QThread::currentThread() == mainThread;
    order.push_back(value);
  };
  std::thread worker([&] {
    queue.asyncAfter(0.02, [&] { record(-1); });
    // The number is copied because the task runs after the loop has moved on; record is held by
    // reference and outlives the tasks.
    for (int i = 0; i < 200; ++i) queue.async([&record, i] { record(i); });
  });
  // Joining before any events are processed means all 201 tasks are handed over while the main
  // thread runs none of them.
  worker.join();

  ASSERT_TRUE(processEventsUntil([&] { return order.size() == 201; }));
  EXPECT_TRUE(allOnMain);
  EXPECT_EQ(order.back(), -1);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(QtMainQueueTest, DestroyedQueueDropsWaitingTasks) {
  testApplication();
  bool ran = false;
  {
    // The queue dies at the end of this block with both tasks waiting, since no events are
    // processed in between.
    QtMainQueue queue;
    queue.async([&] { ran = true; });
    queue.asyncAfter(0.001, [&] { ran = true; });
  }
  QtMainQueue probe;
  bool probed = false;
  // Due at 10 ms, well after the dropped task's 1 ms. Once the probe has run, a surviving task
  // would have had its turn.
  probe.asyncAfter(0.01, [&] { probed = true; });
  ASSERT_TRUE(processEventsUntil([&] { return probed; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tarvolen
