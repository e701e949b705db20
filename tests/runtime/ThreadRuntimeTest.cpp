#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "runtime/DispatchGroup.h"
#include "runtime/MainThread.h"
#include "runtime/ThreadRuntime.h"

namespace tarvolen {
namespace {

TEST(ThreadRuntime, BackgroundWorkReturnsToTheRunLoop) {
  ThreadRuntime rt;
  auto pool = rt.makeConcurrentQueue("Tarvolen.test", QualityOfService::userInitiated);
  auto group = std::make_shared<DispatchGroup>();
  std::atomic<int> done{0};
  for (int i = 0; i < 8; ++i) {
    group->enter();
    pool->async([&, group] {
      ++done;
      group->leave();
    });
  }
  bool onMain = false;
  group->notify(rt.mainQueue(), [&] {
    onMain = MainThread::isCurrent();
    rt.mainQueue().asyncAfter(0.01, [&] { rt.runLoop()->stop(); });
  });
  rt.runLoop()->run();
  EXPECT_EQ(done.load(), 8);
  EXPECT_TRUE(onMain);
}

TEST(ThreadRuntime, AConcurrentQueueRunsMoreBlockingTasksAtOnceThanThereAreCores) {
  ThreadRuntime rt;
  auto pool = rt.makeConcurrentQueue("Tarvolen.test", QualityOfService::userInitiated);
  // Each task waits until all have started: a pool that waits for a free thread never gets there.
  const int tasks = static_cast<int>(std::max(2u, std::thread::hardware_concurrency())) * 3;
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0, finished = 0, together = 0;
  for (int i = 0; i < tasks; ++i)
    pool->async([&] {
      std::unique_lock lock(mutex);
      if (++started == tasks) changed.notify_all();
      if (changed.wait_for(lock, std::chrono::seconds(20), [&] { return started == tasks; }))
        ++together;
      ++finished;
      changed.notify_all();
    });
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return finished == tasks; });
  EXPECT_EQ(together, tasks);
}

#ifdef __linux__
// Pinned to fewer cores than the machine has (taskset), the pools and recognisers size themselves
// from those cores: more threads would only wait for each other.
TEST(ThreadRuntime, UsableCoresFollowTheAffinity) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = usableCores();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(pinned, 1u);
}
#endif

}  // namespace
}  // namespace tarvolen
