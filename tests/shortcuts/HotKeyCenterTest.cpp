/*
 * Exercises a hot key registry against a fake service and a main queue that runs on demand. A
 * press goes from the service to the center, waits in the runtime's queue and reaches its handler
 * during runUntilIdle, so a test must drain the queue before it reads a counter. Identifiers start
 * at 1 and tie a delivered event to its handler; a refused registration uses one up too, and
 * unregisterAll does not restart the count.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeHotKeyService.h"
#include "backends/fake/FakeSystemLog.h"
#include "backends/fake/ManualRuntime.h"
#include "shortcuts/HotKeyCenter.h"

namespace tarvolen {
namespace {

class HotKeyCenterTest : public ::testing::Test {
 protected:
  fake::ManualRuntime runtime;
  fake::FakeHotKeyService service;
  fake::FakeSystemLog log;
  // Declared after the service, runtime and log it is built from, so it is constructed after them
  // and destroyed before them.
  HotKeyCenter center{service, runtime.mainQueue(), log};
  int pressedA = 0;
  int pressedB = 0;
};

TEST_F(HotKeyCenterTest, RegistersWithServiceModifiersAndRunsTheHandlerOnTheMainQueue) {
  center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] { ++pressedA; });
  ASSERT_EQ(service.calls.size(), 1u);
  EXPECT_EQ(service.calls[0].keyCode, 3u);
  // 0xC0000 is Control 0x40000 plus Option 0x80000, which become 0x1000 + 0x800 = 0x1800 for the
  // service.
  EXPECT_EQ(service.calls[0].serviceModifiers, 0x1800u);
  EXPECT_EQ(service.calls[0].id.id, 1u);
  EXPECT_EQ(service.calls[0].id.signature, HotKeyCenter::kSignature);

  ASSERT_TRUE(service.press(3, 0x1800));
  EXPECT_EQ(pressedA, 0) << "the handler runs after the key event, not inside it";
  runtime.runUntilIdle();
  EXPECT_EQ(pressedA, 1);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(HotKeyCenterTest, IdentifiersContinueAfterUnregisterAllAndTheHandlerIsInstalledOnce) {
  center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] { ++pressedA; });
  // The same combination again is a second registration with its own identifier, hence two entries
  // to unregister below.
  center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] { ++pressedB; });
  center.unregisterAll();
  EXPECT_EQ(service.unregistered.size(), 2u);
  EXPECT_TRUE(service.active.empty());
  EXPECT_EQ(center.registrationCount(), 0u);

  center.registerHotKey({40, 0x120000, "⇧⌘K"}, [&] { ++pressedB; });
  ASSERT_EQ(service.calls.size(), 3u);
  EXPECT_EQ(service.calls[0].id.id, 1u);
  EXPECT_EQ(service.calls[1].id.id, 2u);
  EXPECT_EQ(service.calls[2].id.id, 3u);
  EXPECT_EQ(service.installCount, 1);
  EXPECT_EQ(center.registrationCount(), 1u);
}

TEST_F(HotKeyCenterTest, PressesWithoutAHandlerAreIgnored) {
  center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] { ++pressedA; });
  ASSERT_TRUE(service.press(3, 0x1800));  // queued, not yet run
  // The press is already queued here, so the registration must still be checked when the queue
  // runs, not just when the key event arrives.
  center.unregisterAll();
  service.deliver({HotKeyCenter::kSignature, 0});  // an unreadable event
  service.deliver({HotKeyCenter::kSignature, 42});
  runtime.runUntilIdle();
  EXPECT_EQ(pressedA, 0);

  // Only the 32-bit identifier selects the handler; the signature is not compared.
  center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] { ++pressedB; });
  // The first registration took identifier 1 and unregisterAll kept the count, so this one has 2.
  service.deliver({0xDEADBEEF, 2});
  runtime.runUntilIdle();
  EXPECT_EQ(pressedB, 1);
}

TEST_F(HotKeyCenterTest, ARefusalIsLoggedAndLeavesTheRegistryUsable) {
  service.refusalStatus = -9878;
  EXPECT_FALSE(center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] { ++pressedA; }));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Tarvolen: could not register hotkey ⌃⌥F (-9878)");
  EXPECT_EQ(center.registrationCount(), 0u);
  // The refused attempt used identifier 1, but its handler must not stay behind under that number.
  service.deliver({HotKeyCenter::kSignature, 1});
  runtime.runUntilIdle();
  EXPECT_EQ(pressedA, 0);

  service.refusalStatus.reset();
  // A status of 0 without a handle still counts as a failure, which is why the log line below ends
  // in (0).
  service.withoutHandle = true;
  EXPECT_FALSE(center.registerHotKey({40, 0x120000, "⇧⌘K"}, [&] { ++pressedA; }));
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[1], "Tarvolen: could not register hotkey ⇧⌘K (0)");

  service.withoutHandle = false;
  EXPECT_TRUE(center.registerHotKey({40, 0x120000, "⇧⌘K"}, [&] { ++pressedB; }));
  // The two refused attempts used up identifiers 1 and 2.
  EXPECT_EQ(service.calls.back().id.id, 3u);
  ASSERT_TRUE(service.press(40, 0x300));
  runtime.runUntilIdle();
  EXPECT_EQ(pressedB, 1);
  EXPECT_EQ(pressedA, 0);
}

TEST_F(HotKeyCenterTest, AHandlerMayReplaceTheRegistrationsWhileItRuns) {
  center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] {
    ++pressedA;
    // This removes the registration whose handler is running. The next statement still reads the
    // lambda's captures, so the running handler has to outlive its own removal.
    center.unregisterAll();
    center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] { ++pressedB; });
  });
  service.press(3, 0x1800);
  runtime.runUntilIdle();
  service.press(3, 0x1800);
  runtime.runUntilIdle();
  EXPECT_EQ(pressedA, 1);
  EXPECT_EQ(pressedB, 1);
}

TEST(HotKeyCenterLifetimeTest, APressQueuedAfterTheRegistryIsGoneDoesNothing) {
  fake::ManualRuntime runtime;
  fake::FakeHotKeyService service;
  fake::FakeSystemLog log;
  int pressed = 0;
  {
    // The inner scope destroys the center while a press is still queued; the runtime and service
    // outlive it, so both the queued task and a later delivery could otherwise reach a dead
    // object.
    HotKeyCenter center{service, runtime.mainQueue(), log};
    center.registerHotKey({3, 0xC0000, "⌃⌥F"}, [&] { ++pressed; });
    service.press(3, 0x1800);
  }
  runtime.runUntilIdle();
  service.deliver({HotKeyCenter::kSignature, 1});
  runtime.runUntilIdle();
  EXPECT_EQ(pressed, 0);
}

}  // namespace
}  // namespace tarvolen
