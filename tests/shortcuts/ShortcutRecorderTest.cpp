/*
 * Drives the shortcut recorder through fake key monitors, with a real setting and hot key center
 * behind it. Starting a recording installs a monitor and takes the global shortcut out of the
 * service; an accepted key is written through the binding, and stopping registers whatever the
 * setting then holds. Escape and plain Delete also end a recording, while a key without a suitable
 * modifier beeps and leaves it running. Presses of the global shortcut pass through the runtime's
 * queue, so toggles is read after runUntilIdle.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeDefaults.h"
#include "backends/fake/FakeHotKeyService.h"
#include "backends/fake/FakeLocalKeyMonitors.h"
#include "backends/fake/FakeLocalization.h"
#include "backends/fake/FakeSound.h"
#include "backends/fake/FakeSystemLog.h"
#include "backends/fake/ManualRuntime.h"
#include "shortcuts/ShortcutRecorder.h"

namespace tarvolen {
namespace {

// Puts the same text into both text fields of the event, so these tests do not tell the two apart.
KeyEvent key(std::uint32_t code, std::uint64_t flags, std::optional<std::string> plain) {
  return KeyEvent{code, flags, plain, plain};
}

class ShortcutRecorderTest : public ::testing::Test {
 protected:
  // Registers the default ⌃⌥F, so each test begins with a working global shortcut. The body runs
  // after all members below have been built.
  ShortcutRecorderTest() { setting.registerCurrent(); }

  // Order matters: the center uses the service, queue and log, the setting uses the center, and
  // the recorder uses the setting. Destruction runs in reverse, so the recorder goes while
  // everything it may still call is alive.
  fake::ManualRuntime runtime;
  fake::FakeDefaults defaults;
  fake::FakeHotKeyService service;
  fake::FakeSystemLog log;
  fake::FakeLocalKeyMonitors monitors;
  fake::FakeLocalization localization;
  fake::FakeSound sound;
  HotKeyCenter center{service, runtime.mainQueue(), log};
  int toggles = 0;
  ShortcutSetting setting{defaults, center, [this] { ++toggles; }};
  ShortcutRecorder recorder{setting.binding(), setting, monitors, sound, localization};
};

TEST_F(ShortcutRecorderTest, AcceptedCombinationsBecomeTheShortcut) {
  struct Case {
    const char* name;
    KeyEvent event;
    HotKey expected;
  };
  const Case cases[] = {
      {"Control-Option-F", key(3, 0xC0000, "f"), {3, 0xC0000, "⌃⌥F"}},
      {"Command-Shift-K", key(40, 0x120000, "k"), {40, 0x120000, "⇧⌘K"}},
      {"all four with Space", key(49, 0x1E0000, " "), {49, 0x1E0000, "⌃⌥⇧⌘ "}},
      {"no text", key(102, 0x40000, ""), {102, 0x40000, "⌃#102"}},
      {"text unavailable", key(102, 0x40000, std::nullopt), {102, 0x40000, "⌃#102"}},
      {"Command-Delete", key(kKeyDelete, 0x100000, "\x7f"), {kKeyDelete, 0x100000, "⌘⌫"}},
      {"Command-Return", key(kKeyReturn, 0x100000, "\r"), {kKeyReturn, 0x100000, "⌘↩"}},
      {"Caps Lock and device bits dropped",
       key(3, 0xC0000 | 0x10000 | 0x800100, "f"),
       {3, 0xC0000, "⌃⌥F"}},
      {"non-ASCII upper case", key(41, 0x80000, "ö"), {41, 0x80000, "⌥Ö"}},
      {"i without Turkish rules", key(34, 0x100000, "i"), {34, 0x100000, "⌘I"}},
  };
  for (const auto& c : cases) {
    // One recorder serves all cases, so each start also shows that the previous accepted key left
    // it ready for reuse.
    recorder.start();
    ASSERT_TRUE(monitors.keyDown(c.event, 7)) << c.name << ": every key is consumed";
    EXPECT_FALSE(recorder.isRecording()) << c.name;
    EXPECT_EQ(setting.hotKey(), c.expected) << c.name;
    EXPECT_EQ(monitors.monitorCount(), 0u) << c.name;
  }
}

TEST_F(ShortcutRecorderTest, RecordingSwitchesTheGlobalShortcutOffAndStopRegistersTheNewOne) {
  ASSERT_TRUE(service.isRegistered(3, 0x1800));
  recorder.toggle();
  EXPECT_TRUE(recorder.isRecording());
  EXPECT_TRUE(setting.isRecording);
  EXPECT_TRUE(service.active.empty());

  // Pressing the current shortcut is recorded instead of opening the search.
  EXPECT_FALSE(service.press(3, 0x1800));
  // Records the combination that is already set; it must be registered again although the value
  // does not change.
  monitors.keyDown(key(3, 0xC0000, "f"), 1);
  runtime.runUntilIdle();
  EXPECT_EQ(toggles, 0);
  EXPECT_FALSE(setting.isRecording);
  EXPECT_TRUE(service.isRegistered(3, 0x1800));

  recorder.start();
  monitors.keyDown(key(40, 0x120000, "k"), 1);
  // One active entry means that the old ⌃⌥F is gone, not merely joined by the new shortcut.
  EXPECT_EQ(service.active.size(), 1u);
  EXPECT_TRUE(service.isRegistered(40, 0x300));
  service.press(40, 0x300);
  runtime.runUntilIdle();
  EXPECT_EQ(toggles, 1);
}

TEST_F(ShortcutRecorderTest, RejectedAndCancellingKeys) {
  recorder.start();
  EXPECT_TRUE(monitors.keyDown(key(0, 0x20000, "a"), 1));  // Shift-A
  EXPECT_TRUE(monitors.keyDown(key(0, 0, "a"), 1));
  // With Shift held, Delete no longer clears; it is judged like any other key, and Shift alone is
  // not enough.
  EXPECT_TRUE(monitors.keyDown(key(kKeyDelete, 0x20000, "\x7f"), 1));  // Shift-Delete
  EXPECT_EQ(sound.beeps, 3);
  EXPECT_TRUE(recorder.isRecording());

  // Command would make another key acceptable, so Escape has to be recognised before the modifiers
  // are judged.
  monitors.keyDown(key(kKeyEscape, 0x100000, "\x1b"), 1);  // Command-Escape cancels
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_EQ(setting.hotKey(), ShortcutSetting::defaultHotKey());
  EXPECT_TRUE(service.isRegistered(3, 0x1800));

  // Plain Delete and Forward Delete clear, which the hosts ignore: the shortcut is kept.
  for (auto code : {kKeyDelete, kKeyForwardDelete}) {
    recorder.start();
    monitors.keyDown(key(code, 0, "\x7f"), 1);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(setting.hotKey(), ShortcutSetting::defaultHotKey());
    EXPECT_TRUE(service.isRegistered(3, 0x1800));
  }
  EXPECT_EQ(sound.beeps, 3);
  // Neither cancelling nor an ignored clear may write to the defaults; the default shortcut stays
  // unsaved.
  EXPECT_FALSE(defaults.object("searchHotKey").has_value());
}

TEST_F(ShortcutRecorderTest, DeleteWritesAnEmptyValueToItsBinding) {
  std::vector<std::optional<HotKey>> written;
  // The setting's own binding ignores an empty value, so this one collects what the recorder
  // writes and makes the clear visible.
  ShortcutRecorder own{HotKeyBinding{[] { return std::optional<HotKey>(); },
                                     [&](const std::optional<HotKey>& v) { written.push_back(v); }},
                       setting, monitors, sound, localization};
  own.start();
  // The event has no text, so the key code alone must identify Forward Delete.
  monitors.keyDown(key(kKeyForwardDelete, 0, std::nullopt), 1);
  EXPECT_EQ(written, (std::vector<std::optional<HotKey>>{std::nullopt}));
}

TEST_F(ShortcutRecorderTest, LabelFollowsTheState) {
  using Style = ShortcutRecorder::Style;
  EXPECT_EQ(recorder.label(), (ShortcutRecorder::Label{"⌃⌥F", Style::primary}));
  recorder.start();
  EXPECT_EQ(recorder.label(), (ShortcutRecorder::Label{"Kısayola bas…", Style::primary}));
  recorder.stop();

  ShortcutRecorder unbound{
      HotKeyBinding{[] { return std::optional<HotKey>(); }, [](const std::optional<HotKey>&) {}},
      setting, monitors, sound, localization};
  EXPECT_EQ(unbound.label(), (ShortcutRecorder::Label{"Kısayol ata", Style::secondary}));
  // The entry is added after the recorder was built, so the text has to be looked up when label()
  // is called, not kept from construction.
  localization.table["Kısayol ata"] = "Set shortcut";
  EXPECT_EQ(unbound.label().text, "Set shortcut");
}

TEST_F(ShortcutRecorderTest, WithoutAMonitorASecondClickRestoresTheShortcut) {
  // Recording begins even when no monitor can be installed. No key can reach the recorder then, so
  // a second toggle is the way to end it and get the shortcut back.
  monitors.refuse = true;
  recorder.toggle();
  EXPECT_TRUE(recorder.isRecording());
  EXPECT_FALSE(recorder.hasMonitor());
  EXPECT_EQ(recorder.label().text, "Kısayola bas…");
  EXPECT_TRUE(service.active.empty());
  recorder.toggle();
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_TRUE(service.isRegistered(3, 0x1800));
}

TEST_F(ShortcutRecorderTest, StartingTwiceLeavesNoMonitorBehind) {
  recorder.start();
  recorder.start();
  // A second start must not leave the first monitor installed, since the single stop below has to
  // remove all of them.
  EXPECT_EQ(monitors.monitorCount(), 1u);
  recorder.stop();
  EXPECT_EQ(monitors.monitorCount(), 0u);
  EXPECT_FALSE(monitors.keyDown(key(0, 0, "a"), 1)) << "keys reach the windows again";
}

TEST_F(ShortcutRecorderTest, LeavingTheScreenWhileRecordingRegistersThePreviousShortcut) {
  {
    // The scope ends while this recorder is still recording. Its destructor has to do the work of
    // stop: remove the monitor, clear the setting's flag and register the shortcut again.
    ShortcutRecorder inWindow{setting.binding(), setting, monitors, sound, localization};
    inWindow.start();
    EXPECT_TRUE(service.active.empty());
  }
  EXPECT_EQ(monitors.monitorCount(), 0u);
  EXPECT_FALSE(setting.isRecording);
  EXPECT_TRUE(service.isRegistered(3, 0x1800));

  // Leaving while idle changes nothing.
  std::size_t calls = service.calls.size();
  // The fixture's recorder was never started here, so stop must not make another registration
  // call.
  recorder.stop();
  EXPECT_EQ(service.calls.size(), calls);
}

}  // namespace
}  // namespace tarvolen
