/*
 * Checks that a shared instance is built lazily, once and from one recipe, even when several
 * threads ask together. The state belongs to the type and outlasts a test, so each test uses a
 * type of its own.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/SharedInstance.h"

namespace tarvolen {
namespace {

struct Service {
  explicit Service(int id) : id(id) {}
  int id;
};
struct Unconfigured {};
struct SelfMade {};

TEST(SharedInstanceTest, MadeOnceFromTheOneRecipeOnFirstUse) {
  int made = 0;
  SharedInstance<Service>::configure([&made] { return new Service(++made); });
  EXPECT_EQ(made, 0) << "nothing is made before the first use";
  // One slot per thread, so the writes need no lock; the joins come before the reads.
  std::vector<Service*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &SharedInstance<Service>::get(); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(made, 1);
  for (Service* service : seen) EXPECT_EQ(service, seen[0]);
  EXPECT_EQ(seen[0]->id, 1);
}

TEST(SharedInstanceTest, UseBeforeConfigurationAndASecondConfigurationStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(SharedInstance<Unconfigured>::get(), "Unconfigured::shared\\(\\) used before");
  // Both calls run in the death test's child process, so the test process itself stays
  // unconfigured.
  EXPECT_DEATH(
      {
        SharedInstance<Unconfigured>::configure([] { return new Unconfigured; });
        SharedInstance<Unconfigured>::configure([] { return new Unconfigured; });
      },
      "Unconfigured::configureShared\\(\\) called twice");
}

TEST(SharedInstanceTest, AServiceWithoutConfigurationMakesItself) {
  SelfMade& first = SharedInstance<SelfMade>::get([] { return new SelfMade; });
  // The second recipe goes unused: the address is still that of the first object.
  EXPECT_EQ(&SharedInstance<SelfMade>::get([] { return new SelfMade; }), &first);
}

}  // namespace
}  // namespace tarvolen
