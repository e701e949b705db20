#include <gtest/gtest.h>

#include <atomic>
#include <memory>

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

}  // namespace
}  // namespace tarvolen
