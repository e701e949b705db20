/*
 * Follows typed keys through a catcher session and checks where each one ends up: sent to the
 * panel, delivered to the handler, or seen by the other application. Keys are typed in a burst
 * before the main queue is served, so they are already waiting when the shortcut's handler starts
 * the catcher. runUntil then moves events and timers along, and focusPanel decides whether the
 * keys go to the panel window or to the handler. The tests also check that the keyboard is
 * released afterwards, by grabbing it from another connection.
 */
#include <gtest/gtest.h>

#include "tests/linux/X11KeyboardDesk.h"

namespace tarvolen::linux_backend {
namespace {

using testing::X11KeyboardDesk;

constexpr HotKey kShortcut{3, 0xC0000, "⌃⌥F"};
// 0 is a real key code here, the one for A, whereas a 0 returned by desk.keycode() means that no
// key was found.
constexpr std::uint32_t kA = 0, kB = 11, kC = 8;
constexpr xcb_keycode_t kShiftL = X11KeyboardDesk::kShiftL;

// The shortcut opens the session the way the application's toggle does.
void registerToggle(X11KeyboardDesk& desk, bool& open) {
  // The catcher is looked up at each press, so makeCatcher() has to run before the first one.
  ASSERT_TRUE(desk.center.registerHotKey(kShortcut, [&desk, &open] {
    open = !open;
    if (open)
      desk.catcher->start();
    else
      desk.catcher->stop();
  }));
}

TEST(X11KeyCatcher, KeysTypedRightAfterTheShortcutReachThePanelInOrderAndNothingElse) {
  X11KeyboardDesk desk;
  desk.makeCatcher();
  bool open = false;
  registerToggle(desk, open);

  desk.pressShortcut();
  // The main queue has not run since the shortcut, so these keys are typed before the handler
  // could start the catcher.
  desk.tap(kA);
  desk.tap(kB);
  desk.tap(kC);
  ASSERT_TRUE(desk.runUntil([&] { return open; }));
  EXPECT_FALSE(desk.keyboardIsFree()) << "the keyboard is ours until the panel has focus";
  desk.focusPanel();

  const std::vector<xcb_keycode_t> typed{desk.keycode(kA), desk.keycode(kB), desk.keycode(kC)};
  // Three keys make six events, a press and a release each.
  ASSERT_TRUE(desk.runUntil([&] { return desk.sentToPanel.size() >= 6; }));
  EXPECT_EQ(desk.pressesSentToPanel(), typed);
  EXPECT_EQ(desk.sentToPanel.size(), 6u) << "the shortcut's own releases are nobody's";
  // Control was released before A was typed, so no forwarded event may still carry it.
  for (const auto& e : desk.sentToPanel) EXPECT_EQ(e.state & XCB_MOD_MASK_CONTROL, 0);
  EXPECT_TRUE(desk.delivered.empty());
  // Collects what has arrived for the other window since the last tick; the checks for absence
  // below look only at what was recorded.
  desk.drain();
  for (xcb_keycode_t code : typed) EXPECT_FALSE(desk.otherSaw(code)) << int(code);
  EXPECT_FALSE(desk.otherSaw(desk.keycode(kShortcut.keyCode)));
  // It saw Control and Option go down before the shortcut, and sees them go up.
  for (xcb_keycode_t code : {X11KeyboardDesk::kControlL, X11KeyboardDesk::kAltL}) {
    int presses = 0, releases = 0;
    for (const auto& e : desk.otherReceived)
      if (e.detail == code) ++((e.response_type & 0x7f) == XCB_KEY_PRESS ? presses : releases);
    // Exactly one of each: a missing release would leave the modifier stuck in that application,
    // and a second press would mean it was replayed.
    EXPECT_EQ(presses, 1) << int(code);
    EXPECT_EQ(releases, 1) << int(code);
  }
  EXPECT_TRUE(desk.keyboardIsFree());

  // The keyboard was already released when the panel got focus, so stopping must cope with having
  // no grab left to give up.
  desk.catcher->stop();
  EXPECT_TRUE(desk.keyboardIsFree());
}

TEST(X11KeyCatcher, WithoutFocusTheKeysAreDeliveredWithTheirTextWhenTheWindowEnds) {
  X11KeyboardDesk desk;
  desk.makeCatcher();
  bool open = false;
  registerToggle(desk, open);

  desk.pressShortcut();
  desk.type(
      {{true, kShiftL}, {true, desk.keycode(kA)}, {false, desk.keycode(kA)}, {false, kShiftL}});
  desk.tap(kB);
  desk.tap(kKeyReturn);
  // The panel never gets focus here, so the keys are held until the early window runs out.
  ASSERT_TRUE(desk.runUntil([&] { return desk.delivered.size() >= 3; }, 4));
  ASSERT_EQ(desk.delivered.size(), 3u) << "Shift alone is no key event";
  // Shift-A carries the Shift flag, "A" as its text and "a" as its text without Shift.
  EXPECT_EQ(desk.delivered[0], (KeyEvent{kA, kModifierShift, std::string("A"), std::string("a")}));
  EXPECT_EQ(desk.delivered[1], (KeyEvent{kB, 0, std::string("b"), std::string("b")}));
  EXPECT_EQ(desk.delivered[2].keyCode, kKeyReturn);
  EXPECT_TRUE(desk.sentToPanel.empty());
  EXPECT_TRUE(desk.keyboardIsFree());

  // After the window the keys go where the focus is.
  for (std::uint32_t k : {kA, kB, kKeyReturn}) EXPECT_FALSE(desk.otherSaw(desk.keycode(k)));
  desk.tap(kC);
  EXPECT_TRUE(desk.runUntil([&] { return desk.otherSaw(desk.keycode(kC)); }));
  // C went to the other window only; a fourth entry would mean it was also caught.
  EXPECT_EQ(desk.delivered.size(), 3u);
}

TEST(X11KeyCatcher, EscapeInAnotherApplicationClosesAndNeverReachesIt) {
  X11KeyboardDesk desk;
  desk.makeCatcher();
  desk.catcher->start();  // opened without the shortcut: it grabs by itself
  EXPECT_FALSE(desk.keyboardIsFree());
  desk.focusPanel();
  // Once the panel has focus the catcher gives up the whole keyboard and only watches, which is
  // why the grab from another connection succeeds next.
  ASSERT_TRUE(desk.runUntil(
      [&] { return desk.catcher->policy().state() == GrabKeyCatcher::State::watching; }));
  EXPECT_TRUE(desk.keyboardIsFree());

  X11KeyboardDesk::focus(*desk.other, desk.otherWindow->id());
  // The catcher learns about focus through this flag, which focus() does not touch, so it is
  // changed by hand along with the real focus.
  desk.panelFocused = false;
  desk.tap(kKeyEscape);
  ASSERT_TRUE(desk.runUntil([&] { return desk.escapes == 1; }));
  // A serves as a marker: it is typed after Escape, so once it has arrived, an Escape let through
  // would have arrived too.
  desk.tap(kA);
  ASSERT_TRUE(desk.runUntil([&] { return desk.otherSaw(desk.keycode(kA)); }));
  EXPECT_FALSE(desk.otherSaw(desk.keycode(kKeyEscape)));

  desk.catcher->stop();
  // After stop() Escape is an ordinary key again: the other window gets it and the count stays at
  // 1.
  desk.tap(kKeyEscape);
  EXPECT_TRUE(desk.runUntil([&] { return desk.otherSaw(desk.keycode(kKeyEscape)); }));
  EXPECT_EQ(desk.escapes, 1);
}

TEST(X11KeyCatcher, EveryPathLeavesTheKeyboardFreeAndThawed) {
  struct Path {
    const char* name;
    std::function<void(X11KeyboardDesk&, bool& open)> run;
  };
  const std::vector<Path> paths = {
      {"the shortcut's handler opened nothing",
       [](X11KeyboardDesk& desk, bool&) {
         int pressed = 0;
         ASSERT_TRUE(desk.center.registerHotKey(kShortcut, [&] { ++pressed; }));
         desk.pressShortcut();
         ASSERT_TRUE(desk.runUntil([&] { return pressed == 1; }));
       }},
      {"a second shortcut press while open",
       [](X11KeyboardDesk& desk, bool& open) {
         registerToggle(desk, open);
         desk.pressShortcut();
         ASSERT_TRUE(desk.runUntil([&] { return open; }));
         // This press comes while the session is open, and it must still reach the hot-key handler
         // to close it.
         desk.pressShortcut();
         ASSERT_TRUE(desk.runUntil([&] { return !open; }));
       }},
      {"the end of the early window",
       [](X11KeyboardDesk& desk, bool& open) {
         registerToggle(desk, open);
         desk.pressShortcut();
         desk.tap(kA);
         ASSERT_TRUE(desk.runUntil([&] { return !desk.delivered.empty(); }, 4));
       }},
      {"destruction while open",
       [](X11KeyboardDesk& desk, bool&) {
         desk.catcher->start();
         // No stop() first: the destructor alone has to release the keyboard.
         desk.catcher.reset();
       }},
  };
  for (const auto& path : paths) {
    X11KeyboardDesk desk;
    desk.makeCatcher();
    bool open = false;
    path.run(desk, open);
    // The condition never holds, so this serves the queue for 50 ms and lets leftover releases and
    // queued work finish before the check.
    desk.runUntil([] { return false; }, 0.05);
    EXPECT_TRUE(desk.keyboardIsFree()) << path.name;
    desk.otherReceived.clear();
    // A successful grab does not show that keys flow again, so a typed C must also reach the
    // focused window.
    desk.tap(kC);
    EXPECT_TRUE(desk.runUntil([&] { return desk.otherSaw(desk.keycode(kC)); })) << path.name;
  }
}

}  // namespace
}  // namespace tarvolen::linux_backend
