/*
 * Tests the catcher that holds the whole keyboard from the shortcut press until the panel can take
 * the keys. shortcutPressed() grabs, start() opens the session, and caught keys are buffered until
 * a poll finds the focus or the early window ends. With focus they are sent to the panel and a
 * marker is sent behind them; without it their text goes to the delivery handler. After that only
 * Escape stays grabbed, until stop().
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/fake/FakeKeyboardGrab.h"
#include "backends/fake/ManualRuntime.h"
#include "shortcuts/GrabKeyCatcher.h"

namespace tarvolen {
namespace {

using State = GrabKeyCatcher::State;

// The key carries two codes: the native one of the grab, by which the shortcut's release is told
// apart, and the one in the event, by which Escape is known.
CaughtKey press(std::uint32_t keyCode, const char* text, std::uint32_t native) {
  return CaughtKey{true, native, KeyEvent{keyCode, 0, text, text}, {}};
}
CaughtKey release(const CaughtKey& key) {
  CaughtKey released = key;
  released.isPress = false;
  return released;
}
// A modifier key alone: caught and sent on, never delivered.
CaughtKey shiftPress() { return CaughtKey{true, 50, std::nullopt, {}}; }

const CaughtKey a = press(0, "a", 38);
const CaughtKey b = press(11, "b", 56);
const CaughtKey c = press(8, "c", 54);
const CaughtKey escape = press(kKeyEscape, "\x1b", 9);
const CaughtKey shortcutRelease = release(press(3, "f", 41));
// Held with the shortcut: pressed before the grab, released under it.
const CaughtKey controlRelease = CaughtKey{false, 37, std::nullopt, {}};

// A catcher over a fake grab, on a virtual clock.
struct Rig {
  // A struct of its own and not just a fixture, so that one test can build a fresh rig for each
  // path it runs.
  Rig() {
    catcher = std::make_unique<GrabKeyCatcher>(
        grab, runtime,
        KeyCatcherHandlers{[this] { return focused; },
                           [this](const KeyEvent& e) { delivered.push_back(*e.characters); },
                           [this] { ++escapes; }});
  }

  // Writes each sent key as "+a" for a press, "-a" for a release and "mod" for a key without an
  // event, so order and direction compare as plain text.
  std::vector<std::string> sentText() const {
    std::vector<std::string> texts;
    for (const auto& s : grab.sent)
      texts.push_back((s.key.isPress ? "+" : "-") +
                      (s.key.event ? *s.key.event->characters : std::string("mod")));
    return texts;
  }

  fake::ManualRuntime runtime;
  fake::FakeKeyboardGrab grab;
  bool focused = false;
  std::vector<std::string> delivered;
  int escapes = 0;
  std::unique_ptr<GrabKeyCatcher> catcher;
};

class GrabKeyCatcherTest : public ::testing::Test, protected Rig {};

TEST_F(GrabKeyCatcherTest, KeysTypedBeforeThePanelHasFocusAreSentToItInOrderWhileHeld) {
  // The time of the press is handed on to the grab. The second argument names the shortcut's own
  // key, so that its release can be swallowed.
  catcher->shortcutPressed(777, shortcutRelease.nativeCode);
  EXPECT_EQ(grab.grabTimes, std::vector<std::uint32_t>{777});
  // All six are consumed, but they part ways: the shortcut's release is swallowed, the Control
  // release goes to the former focus, and the other four are buffered in order.
  for (const auto& key : {a, shortcutRelease, controlRelease, shiftPress(), b, release(a)})
    EXPECT_TRUE(catcher->handleKey(key));
  EXPECT_EQ(grab.sentToFormerFocus, std::vector<CaughtKey>{controlRelease})
      << "the application that saw Control go down sees it go up; the shortcut's key it never saw";
  catcher->start();  // the shortcut's handler opens the session
  // The session is open but the panel has no focus yet, so the buffer waits and the keyboard stays
  // held.
  runtime.advance(0.05);
  EXPECT_TRUE(grab.holdsKeyboard);
  EXPECT_TRUE(grab.sent.empty());

  focused = true;
  runtime.advance(GrabKeyCatcher::kFocusPoll);
  EXPECT_EQ(sentText(), (std::vector<std::string>{"+a", "+mod", "+b", "-a"}));
  // Sending must come before the release of the keyboard.
  for (const auto& s : grab.sent) EXPECT_TRUE(s.whileHeld) << "later keys could overtake them";
  EXPECT_FALSE(grab.holdsKeyboard);
  EXPECT_TRUE(grab.holdsEscape);
  EXPECT_EQ(catcher->state(), State::draining);
  EXPECT_EQ(grab.markers, 1);

  // Caught before the release but reported after it, and typed into the panel after the release:
  // both wait for the marker, so neither overtakes the keys sent before.
  EXPECT_TRUE(catcher->handleKey(c));
  EXPECT_TRUE(catcher->holdsWindowKeys());
  EXPECT_TRUE(catcher->handleKey(release(c)));
  // Still the first four: the press and release of "c" are held back while the marker is on its
  // way.
  EXPECT_EQ(grab.sent.size(), 4u);
  catcher->markerArrived();
  EXPECT_EQ(sentText(), (std::vector<std::string>{"+a", "+mod", "+b", "-a", "+c", "-c"}));
  EXPECT_EQ(grab.markers, 2) << "a new marker behind the keys sent late";
  // Nothing was held behind the second marker, so the draining ends and the window keeps its own
  // keys from now on.
  catcher->markerArrived();
  EXPECT_EQ(catcher->state(), State::watching);
  EXPECT_FALSE(catcher->holdsWindowKeys());
  EXPECT_TRUE(delivered.empty());
}

TEST_F(GrabKeyCatcherTest, AMarkerThatNeverComesBackStopsTheHoldingOfKeys) {
  catcher->shortcutPressed(1);
  catcher->handleKey(a);
  catcher->start();
  focused = true;
  runtime.advance(GrabKeyCatcher::kFocusPoll);
  ASSERT_EQ(catcher->state(), State::draining);
  catcher->handleKey(b);
  // The marker is never reported, so the time limit has to end the draining and send the held "b"
  // itself.
  runtime.advance(GrabKeyCatcher::kDrainLimit);
  EXPECT_EQ(catcher->state(), State::watching);
  EXPECT_EQ(sentText(), (std::vector<std::string>{"+a", "+b"})) << "nothing held is lost";
}

TEST_F(GrabKeyCatcherTest, WithoutFocusTheCaughtPressesAreDeliveredWhenTheWindowEnds) {
  catcher->shortcutPressed(5);
  catcher->start();
  // Only presses with text count for delivery: the release of "a" and the lone modifier are left
  // out, which gives "a", "b".
  for (const auto& key : {a, release(a), shiftPress(), b}) catcher->handleKey(key);
  runtime.advance(GrabKeyCatcher::kEarlyWindow - 0.02);
  EXPECT_TRUE(delivered.empty());
  EXPECT_TRUE(grab.holdsKeyboard);
  runtime.advance(0.02);
  EXPECT_EQ(delivered, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(grab.holdsKeyboard);
  // After the window, a key that still arrives is delivered at once, because no buffer or timer is
  // left to pick it up.
  catcher->handleKey(c);
  EXPECT_EQ(delivered.back(), "c");
  EXPECT_TRUE(grab.sent.empty());
}

TEST_F(GrabKeyCatcherTest, KeysAreDeliveredWhenTheFocusIsNotOneOfOurWindows) {
  // The panel reports focus but the grab does not find it on one of our windows, so sending keys
  // there would put them in the wrong place. The poll falls back to the delivery handler.
  grab.focusIsOurs = false;
  catcher->start();
  catcher->handleKey(a);
  focused = true;
  runtime.advance(GrabKeyCatcher::kFocusPoll);
  EXPECT_EQ(delivered, std::vector<std::string>{"a"});
  EXPECT_FALSE(grab.holdsKeyboard);
  catcher->handleKey(b);
  EXPECT_EQ(delivered.back(), "b");
}

// Runs each way a grab can end on a rig of its own, since a held keyboard would lock the user out
// of every application.
TEST_F(GrabKeyCatcherTest, EveryPathGivesTheKeyboardBack) {
  struct Path {
    const char* name;
    std::function<void(Rig&)> run;
  };
  const std::vector<Path> paths = {
      {"the press's handler did not open",
       [](Rig& t) {
         t.catcher->shortcutPressed(1);
         // The grab is taken before the session opens; if start() has not followed by the time the
         // queue is empty, it is given back.
         t.runtime.runUntilIdle();
       }},
      {"a second press before the session opened",
       [](Rig& t) {
         t.catcher->shortcutPressed(1);
         t.catcher->shortcutPressed(2);
       }},
      {"a second press while open",
       [](Rig& t) {
         t.catcher->shortcutPressed(1);
         t.catcher->start();
         // The press that would close the session must not leave a new grab behind, even before
         // stop() is called.
         t.catcher->shortcutPressed(2);
       }},
      {"stop",
       [](Rig& t) {
         t.catcher->start();
         t.catcher->stop();
       }},
      {"the end of the window",
       [](Rig& t) {
         t.catcher->shortcutPressed(1);
         t.catcher->start();
         t.runtime.advance(GrabKeyCatcher::kEarlyWindow);
       }},
      {"destruction while pending",
       [](Rig& t) {
         t.catcher->shortcutPressed(1);
         t.catcher.reset();
       }},
      {"destruction while open",
       [](Rig& t) {
         t.catcher->start();
         t.catcher.reset();
         // The timers of the destroyed catcher may still be queued; running them all must neither
         // touch it nor grab again.
         t.runtime.runAll();
       }},
  };
  for (const auto& path : paths) {
    Rig t;
    path.run(t);
    EXPECT_FALSE(t.grab.holdsKeyboard) << path.name;
    // Proves that the path took the keyboard at all; otherwise the check above would pass without
    // testing anything.
    EXPECT_FALSE(t.grab.grabTimes.empty()) << path.name;
    // Escape may stay grabbed while a session is open, so its release is required only once the
    // catcher is stopped or gone. The null check comes first because two paths destroy it.
    if (!t.catcher || t.catcher->state() == State::stopped) {
      EXPECT_FALSE(t.grab.holdsEscape) << path.name;
    }
  }
}

TEST_F(GrabKeyCatcherTest, TheTimersOfAnEarlierSessionDoNotEndALaterOne) {
  catcher->shortcutPressed(1);
  catcher->start();
  runtime.advance(1.0);
  catcher->stop();
  catcher->start();
  // The first grab carries the time of the press; start() without a press has none and passes 0.
  EXPECT_EQ(grab.grabTimes, (std::vector<std::uint32_t>{1, 0})) << "a start of its own grabs now";
  // The first session's window would have ended 1.0 s earlier than the new one, so its deadline
  // has already passed here and must not have released the keyboard.
  runtime.advance(GrabKeyCatcher::kEarlyWindow - 0.1);
  EXPECT_TRUE(grab.holdsKeyboard);
  runtime.advance(0.1);
  EXPECT_FALSE(grab.holdsKeyboard);
}

TEST_F(GrabKeyCatcherTest, EscapeClosesLaterFromEveryOpenStateAndIsNeverPassedOn) {
  catcher->shortcutPressed(1);
  catcher->start();
  catcher->handleKey(a);
  // Escape is taken out of the stream at once and not buffered behind "a", so it can close a
  // session that never gets the focus.
  EXPECT_TRUE(catcher->handleKey(escape));
  EXPECT_TRUE(catcher->handleKey(release(escape)));
  EXPECT_EQ(escapes, 0) << "closing must not happen inside event handling";
  runtime.runUntilIdle();
  EXPECT_EQ(escapes, 1);

  focused = true;
  // The handler only counts and does not call stop(), so the session goes on and the buffered "a"
  // is still sent, without the Escape caught after it.
  runtime.advance(GrabKeyCatcher::kFocusPoll);
  EXPECT_EQ(sentText(), std::vector<std::string>{"+a"});
  EXPECT_TRUE(catcher->handleKey(escape));  // through the Escape grab
  runtime.runUntilIdle();
  EXPECT_EQ(escapes, 2);
  EXPECT_EQ(grab.sent.size(), 1u);

  catcher->stop();
  EXPECT_FALSE(grab.holdsEscape);
  // False means not consumed: a stopped catcher lays claim to no key, not even Escape.
  EXPECT_FALSE(catcher->handleKey(escape));
  EXPECT_FALSE(catcher->handleKey(a));
  runtime.runUntilIdle();
  EXPECT_EQ(escapes, 2);
}

TEST_F(GrabKeyCatcherTest, ARefusedGrabLeavesOnlyEscape) {
  grab.refusesKeyboard = true;
  catcher->shortcutPressed(1);
  catcher->start();
  // With no keyboard to hold, there is nothing to buffer or drain, so start() goes straight to the
  // state that follows an early window.
  EXPECT_EQ(catcher->state(), State::watching);
  EXPECT_TRUE(grab.holdsEscape);
  EXPECT_EQ(grab.keyboardReleases, 0) << "nothing held, nothing to give back";
}

}  // namespace
}  // namespace tarvolen
