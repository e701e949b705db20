/*
 * Tests the catcher that takes over keys typed between opening the panel and the panel getting the
 * focus. The fake tap feeds it one key at a time and returns its verdict: drop keeps the key from
 * the other application, pass lets it through. Letters are caught only while the panel lacks focus
 * and only for 1.5 s after start(), but Escape is caught as long as the catcher runs. The virtual
 * clock makes both limits exact.
 */
#include <gtest/gtest.h>

#include <vector>

#include "backends/fake/FakeKeyTap.h"
#include "backends/fake/ManualRuntime.h"
#include "shortcuts/EarlyKeyCatcher.h"

namespace tarvolen {
namespace {

KeyEvent letter(std::uint32_t code, const char* text) { return KeyEvent{code, 0, text, text}; }

class EarlyKeyCatcherTest : public ::testing::Test {
 protected:
  EarlyKeyCatcherTest() {
    // The factory is given the tap and runtime, and the function it returns is given the handlers.
    // The focus handler reads the flag when called, so a test can change it after the catcher
    // exists.
    catcher = EarlyKeyCatcher::factory(tap, runtime)(KeyCatcherHandlers{
        [this] { return focused; }, [this](const KeyEvent& e) { delivered.push_back(e); },
        [this] { ++escapes; }});
  }

  fake::ManualRuntime runtime;
  fake::FakeKeyTap tap;
  bool focused = false;
  std::vector<KeyEvent> delivered;
  int escapes = 0;
  // Last, so that it is destroyed while the tap, the runtime and the state its handlers use are
  // still there.
  std::unique_ptr<KeyCatcher> catcher;
};

TEST_F(EarlyKeyCatcherTest, KeysTypedInTheFirstMomentsReachTheQueryAndNotTheOtherApplication) {
  catcher->start();
  EXPECT_EQ(tap.keyDown(0, letter(0, "a")), TapDisposition::drop);
  runtime.advance(0.7);
  EXPECT_EQ(tap.keyDown(11, letter(11, "b")), TapDisposition::drop);
  // 0.7 + 0.79 = 1.49 s after start, just inside the window. The window is measured from start()
  // and not extended by typing, since 0.01 s later the next letter passes.
  runtime.advance(0.79);
  EXPECT_EQ(tap.keyDown(8, letter(8, "c")), TapDisposition::drop);
  EXPECT_EQ(delivered, (std::vector<KeyEvent>{letter(0, "a"), letter(11, "b"), letter(8, "c")}));

  runtime.advance(0.01);  // 1.5 s after start
  EXPECT_EQ(tap.keyDown(2, letter(2, "d")), TapDisposition::pass);
  runtime.advance(10);
  EXPECT_EQ(tap.keyDown(2, letter(2, "d")), TapDisposition::pass);
  EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(EarlyKeyCatcherTest, KeysPassWhenThePanelHasFocusOrTheEventCannotBeConverted) {
  catcher->start();
  focused = true;
  EXPECT_EQ(tap.keyDown(0, letter(0, "a")), TapDisposition::pass);
  focused = false;
  // A key without an event has no text to deliver; passing it on keeps it from being lost.
  EXPECT_EQ(tap.keyDown(0, std::nullopt), TapDisposition::pass);
  EXPECT_TRUE(delivered.empty());
}

TEST_F(EarlyKeyCatcherTest, EscapeAlwaysClosesLaterAndNeverReachesTheTarget) {
  catcher->start();
  // Escape carries text here, and it still must not be delivered to the query.
  EXPECT_EQ(tap.keyDown(kKeyEscape, letter(kKeyEscape, "\x1b")), TapDisposition::drop);
  EXPECT_EQ(escapes, 0) << "closing must not happen inside the tap callback";
  runtime.runUntilIdle();
  EXPECT_EQ(escapes, 1);

  // Focus and the end of the window each stop letters from being caught; with both in place,
  // Escape is still taken.
  focused = true;
  runtime.advance(60);
  EXPECT_EQ(tap.keyDown(kKeyEscape, std::nullopt), TapDisposition::drop);
  runtime.runUntilIdle();
  EXPECT_EQ(escapes, 2);
  EXPECT_TRUE(delivered.empty());
}

TEST_F(EarlyKeyCatcherTest, WithoutATapNothingIsIntercepted) {
  // start() gets no tap and must leave the catcher inactive without failing, so even Escape goes
  // to the other application.
  tap.refuse = true;
  catcher->start();
  EXPECT_EQ(tap.keyDown(kKeyEscape, std::nullopt), TapDisposition::pass);
  EXPECT_EQ(tap.keyDown(0, letter(0, "a")), TapDisposition::pass);
  runtime.runUntilIdle();
  EXPECT_EQ(escapes, 0);
  EXPECT_TRUE(delivered.empty());
  catcher->stop();  // harmless
}

TEST_F(EarlyKeyCatcherTest, ATapTheSystemSwitchedOffIsSwitchedBackOn) {
  catcher->start();
  for (auto type : {TapEventType::tapDisabledByTimeout, TapEventType::tapDisabledByUserInput}) {
    tap.disableAll();
    // The notice that the tap was disabled arrives through the tap's own callback. It is not a
    // key, so it passes, and handling it is what enables the tap again.
    EXPECT_EQ(tap.send({type, 0, std::nullopt}), TapDisposition::pass);
    EXPECT_TRUE(tap.allEnabled());
  }
  EXPECT_EQ(tap.keyDown(0, letter(0, "a")), TapDisposition::drop);
}

TEST_F(EarlyKeyCatcherTest, RestartingKeepsOneTapAndAFreshWindow) {
  catcher->start();
  runtime.advance(1.4);
  catcher->stop();
  EXPECT_EQ(tap.tapCount(), 0u);
  EXPECT_EQ(tap.keyDown(kKeyEscape, std::nullopt), TapDisposition::pass);
  catcher->start();
  // The second start() without a stop() replaces the tap: three were created in all, and one
  // remains.
  catcher->start();
  EXPECT_EQ(tap.tapCount(), 1u);
  EXPECT_EQ(tap.createCount, 3);
  // 2.8 s after the first start but 1.4 s after the last one, so the letter is caught only if the
  // window began again.
  runtime.advance(1.4);
  EXPECT_EQ(tap.keyDown(0, letter(0, "a")), TapDisposition::drop);
  EXPECT_EQ(delivered.size(), 1u) << "one tap, one delivery";

  catcher.reset();
  EXPECT_EQ(tap.tapCount(), 0u) << "a destroyed catcher leaves no tap behind";
}

}  // namespace
}  // namespace tarvolen
