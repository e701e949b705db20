#include <gtest/gtest.h>

#include "backends/linux/AtspiSnapshots.h"

namespace tarvolen::linux_backend {
namespace {

// The boxes of a walk's hits are asked for with offsets into the texts it read; the next walk may
// start before they all are, and reading a text of megabytes again for every box took seconds.
TEST(AtspiSnapshots, AWalksTextsStayUntilTheWalkAfterTheNextStarts) {
  AtspiSnapshots snapshots;
  snapshots.keepText(":1.5", "/a", "first");
  snapshots.keepText(":1.6", "/a", "other application");
  snapshots.forget(":1.5");  // the next walk starts
  auto kept = snapshots.keptText(":1.5", "/a");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "first");

  snapshots.keepText(":1.5", "/a", "second");  // that walk read it again
  EXPECT_EQ(*snapshots.keptText(":1.5", "/a"), "second");
  snapshots.keepText(":1.5", "/b", "only now");
  snapshots.forget(":1.5");
  snapshots.forget(":1.5");  // two walks on: gone
  EXPECT_FALSE(snapshots.keptText(":1.5", "/a"));
  EXPECT_FALSE(snapshots.keptText(":1.5", "/b"));
  EXPECT_EQ(*snapshots.keptText(":1.6", "/a"), "other application");
}

}  // namespace
}  // namespace tarvolen::linux_backend
