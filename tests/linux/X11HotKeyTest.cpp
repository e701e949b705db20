/*
 * Checks the key table and the hot-key path against a running X server. The desk types through
 * XTest on one connection, desk.runUntil feeds the events of our connection to the service and
 * serves the main queue, and the handler's counter shows that a press got through. The desk's
 * other connections play competing clients: one holds grabs or changes the keymap, another owns
 * the focused window that must not see the shortcut. Lock state, grabs and the keymap live in the
 * server and are shared by the connections, so the tests undo what they change there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "backends/linux/X11KeyTable.h"
#include "backends/linux/X11KeyboardWatchdog.h"
#include "tests/linux/X11KeyboardDesk.h"

namespace tarvolen::linux_backend {
namespace {

using testing::X11KeyboardDesk;

// Key code 3 is F and 0xC0000 is Control plus Mod1, as the table test below checks.
// X11KeyboardDesk::pressShortcut types this same chord with its own constants, so the two must
// change together.
constexpr HotKey kShortcut{3, 0xC0000, "⌃⌥F"};

TEST(X11KeyTable, EveryVirtualKeyCodeAndKeyIsInItOnceAndMapsBack) {
  // One set per column, as a repeated value would make the reverse lookup ambiguous. keyCodes
  // holds the application's codes, keycodes the evdev ones.
  std::set<std::uint32_t> keyCodes, keysyms, keycodes;
  for (const auto& key : x11KeyTable()) {
    EXPECT_TRUE(keyCodes.insert(key.keyCode).second) << key.keyCode;
    EXPECT_TRUE(keysyms.insert(key.keysym).second) << key.keyCode;
    EXPECT_TRUE(keycodes.insert(key.evdevKeycode).second) << key.keyCode;
    EXPECT_EQ(x11KeyForKeysym(key.keysym)->keyCode, key.keyCode);
    EXPECT_EQ(x11KeyForEvdevKeycode(key.evdevKeycode)->keyCode, key.keyCode);
  }
  // The keys the logic names, and the other case and the NumLock-off meaning of a keypad key.
  for (std::uint32_t code : {kKeyReturn, kKeyTab, kKeyDelete, kKeyEscape, kKeyKeypadEnter,
                             kKeyForwardDelete, kKeyDown, kKeyUp, 49u /* Space */, 122u /* F1 */})
    EXPECT_TRUE(x11KeyForKeyCode(code)) << code;
  EXPECT_EQ(x11KeyForKeysym('F')->keyCode, 3u);
  EXPECT_EQ(x11KeyForKeysym(0xff95 /* KP_Home */)->keyCode, 89u);
  // Modifier keys have no entry, so the lookup comes back empty instead of naming a key.
  EXPECT_FALSE(x11KeyForKeysym(0xffe3 /* Control_L */));

  EXPECT_EQ(x11ModifierMask(0xC0000), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
  // The same two modifiers in a second encoding: 0x1800 has to give the mask that 0xC0000 gives
  // above.
  EXPECT_EQ(x11ModifierMaskForService(0x1800), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
  // Four bits go in and two flags come out: Mod2 and Lock are dropped, so NumLock and CapsLock
  // cannot make a chord look different.
  EXPECT_EQ(
      modifierFlagsForX11(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4 | XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK),
      kModifierShift | kModifierCommand);
}

TEST(X11HotKeyService, APressRunsTheHandlerOnTheMainQueueWhateverLocksAreOn) {
  X11KeyboardDesk desk;
  int pressed = 0;
  ASSERT_TRUE(desk.center.registerHotKey(kShortcut, [&] { ++pressed; }));
  const xcb_keycode_t numLock = 77, capsLock = 66;  // an evdev keyboard, as Xvfb's
  struct Case {
    const char* locks;
    std::vector<xcb_keycode_t> toggles;
  };
  // X matches a key grab against the exact modifier state, lock bits included. A grab for Control
  // plus Mod1 alone would miss the press in the last two cases.
  for (const Case& c : {Case{"none", {}}, Case{"NumLock", {numLock}},
                        Case{"CapsLock and NumLock", {numLock, capsLock}}}) {
    for (auto code : c.toggles) desk.type({{true, code}, {false, code}});
    int before = pressed;
    desk.pressShortcut();
    EXPECT_TRUE(desk.runUntil([&] { return pressed == before + 1; })) << c.locks;
    // A second tap switches each lock off again, so the next case starts with none and the server
    // is left as it was found.
    for (auto code : c.toggles) desk.type({{true, code}, {false, code}});
  }
  // The other window keeps the focus throughout, so an F that slipped past the grab in any of the
  // three cases would be recorded here.
  for (const auto& e : desk.otherReceived)
    EXPECT_NE(e.detail, desk.keycode(kShortcut.keyCode)) << "the shortcut reached the window";
  EXPECT_TRUE(desk.keyboardIsFree());
  EXPECT_TRUE(desk.log.lines.empty());
}

TEST(X11HotKeyService, ACombinationAnotherClientHoldsIsRefusedWithBadAccess) {
  X11KeyboardDesk desk;
  xcb_connection_t* holder = desk.checker->get();
  xcb_keycode_t f = desk.keycode(kShortcut.keyCode);
  // Only the NumLock variant is taken. The plain combination is still free, so the service can
  // succeed with part of its grabs before it meets the refusal.
  const std::uint16_t numLockMask = XCB_MOD_MASK_2;
  xcb_grab_key(holder, 0, desk.checker->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | numLockMask,
               f, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  // The grab is only queued until a reply is awaited. This round trip makes sure the server has it
  // before the service tries on another connection.
  std::free(xcb_get_input_focus_reply(holder, xcb_get_input_focus(holder), nullptr));

  EXPECT_FALSE(desk.center.registerHotKey(kShortcut, [] {}));
  ASSERT_EQ(desk.log.lines.size(), 1u);
  // 10 is the X protocol's BadAccess, the error for a combination another client has grabbed.
  EXPECT_EQ(desk.log.lines[0], "Tarvolen: could not register hotkey ⌃⌥F (10)");
  EXPECT_EQ(desk.center.registrationCount(), 0u);

  // Nothing of the refused registration stays grabbed: a third client takes the plain combination.
  auto third = X11Connection::open();
  auto cookie =
      xcb_grab_key_checked(third->get(), 0, third->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, f,
                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  // Waits for the server's verdict; null means the grab succeeded. The holder has only the NumLock
  // variant, so an error here would point to a grab our side kept.
  xcb_generic_error_t* error = xcb_request_check(third->get(), cookie);
  EXPECT_EQ(error, nullptr);
  std::free(error);
  xcb_ungrab_key(holder, f, desk.checker->root(),
                 XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | numLockMask);
  xcb_flush(holder);
}

TEST(X11HotKeyService, TheCombinationIsGrabbedAgainAfterAKeymapChange) {
  X11KeyboardDesk desk;
  int pressed = 0;
  ASSERT_TRUE(desk.center.registerHotKey(kShortcut, [&] { ++pressed; }));
  // A key code without symbols gets F's.
  xcb_connection_t* x = desk.checker->get();
  const xcb_setup_t* setup = xcb_get_setup(x);
  auto* mapping = xcb_get_keyboard_mapping_reply(
      x,
      xcb_get_keyboard_mapping(x, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
      nullptr);
  ASSERT_TRUE(mapping);
  const int perKey = mapping->keysyms_per_keycode;
  // This points into the reply, so the search for a spare code must end before the reply is freed.
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
  xcb_keycode_t spare = 0;
  // The symbols of a code start at (code - min_keycode) * perKey: with a minimum of 8 and 7
  // symbols per key, code 10 has entries 14 to 20. X key codes start at 8, so 0 can stand for
  // "none found".
  for (int code = setup->max_keycode; code >= setup->min_keycode && !spare; --code)
    if (std::all_of(syms + (code - setup->min_keycode) * perKey,
                    syms + (code - setup->min_keycode + 1) * perKey, [](auto s) { return s == 0; }))
      spare = static_cast<xcb_keycode_t>(code);
  std::free(mapping);
  ASSERT_NE(spare, 0);
  // The spare code had only zeros, so writing zeros back restores it exactly.
  std::vector<xcb_keysym_t> original(perKey, 0), withF(perKey, 0);
  withF[0] = 'f';
  withF[1] = 'F';
  xcb_change_keyboard_mapping(x, 1, spare, static_cast<std::uint8_t>(perKey), withF.data());
  xcb_flush(x);

  // F now has two codes, its usual one and the spare. Typing before the service has taken in the
  // change would race its new grab. The checks from here on are EXPECT, so a failure still gets to
  // the lines that restore the keymap.
  EXPECT_TRUE(desk.runUntil([&] { return desk.service.keymap().keycodesFor(3).size() == 2; }));
  desk.type({{true, X11KeyboardDesk::kControlL},
             {true, X11KeyboardDesk::kAltL},
             {true, spare},
             {false, spare},
             {false, X11KeyboardDesk::kAltL},
             {false, X11KeyboardDesk::kControlL}});
  EXPECT_TRUE(desk.runUntil([&] { return pressed == 1; })) << "the new key makes F too";

  xcb_change_keyboard_mapping(x, 1, spare, static_cast<std::uint8_t>(original.size()),
                              original.data());
  xcb_flush(x);
  EXPECT_TRUE(desk.runUntil([&] { return desk.service.keymap().keycodesFor(3).size() == 1; }));
  EXPECT_TRUE(desk.keyboardIsFree());
}

TEST(X11KeyboardWatchdog, AMainThreadThatDoesNotGetToAPressLeavesTheKeyboardThawed) {
  X11KeyboardDesk desk;
  // Declared after the desk and so destroyed before it, while the connection it was given still
  // exists.
  X11KeyboardWatchdog watchdog(desk.ours->get(), desk.runtime);
  int pressed = 0;
  ASSERT_TRUE(desk.center.registerHotKey(kShortcut, [&] { ++pressed; }));
  desk.pressShortcut();
  desk.tap(8 /* C */);
  // The main queue is not served meanwhile: this thread only watches the other application.
  const xcb_keycode_t c = desk.keycode(8);
  EXPECT_TRUE(testing::eventually(
      [&] {
        // desk.drain() would not do here: it also hands our events to the service, which is just
        // what a stalled main thread fails to do.
        while (xcb_generic_event_t* e = xcb_poll_for_event(desk.other->get())) {
          if ((e->response_type & 0x7f) == XCB_KEY_PRESS)
            desk.otherReceived.push_back(*reinterpret_cast<xcb_key_press_event_t*>(e));
          std::free(e);
        }
        return desk.otherSaw(c);
      },
      std::chrono::seconds(3)));
  // C can arrive only once the keyboard is thawed, and the count shows that the watchdog did it.
  EXPECT_GE(watchdog.thawCount(), 1);
  EXPECT_TRUE(desk.runUntil([&] { return pressed == 1; })) << "the press is still handled";
}

}  // namespace
}  // namespace tarvolen::linux_backend
