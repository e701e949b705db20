/*
 * Covers the shortcut setting between the stored defaults and the hot key center. Construction
 * reads the stored value and falls back to ⌃⌥F without writing; a change through the binding
 * updates the value, stores it as JSON data and registers it. While isRecording is set, a change
 * is stored but not registered, so a refusal by the service shows up later, at registerCurrent,
 * and the setting then returns to the combination that worked.
 */
#include <gtest/gtest.h>

#include "backends/fake/FakeDefaults.h"
#include "backends/fake/FakeHotKeyService.h"
#include "backends/fake/FakeSystemLog.h"
#include "backends/fake/ManualRuntime.h"
#include "shortcuts/ShortcutSetting.h"

namespace tarvolen {
namespace {

// Gives text the data type the setting stores; the same JSON as a std::string is a different kind
// of value and is refused.
DefaultsData bytes(const std::string& s) { return DefaultsData(s.begin(), s.end()); }

class ShortcutSettingTest : public ::testing::Test {
 protected:
  // Builds the setting on request, so that a test can fill the defaults or prepare the service
  // first.
  std::unique_ptr<ShortcutSetting> make() {
    return std::make_unique<ShortcutSetting>(defaults, center, [this] { ++toggles; });
  }
  // Reads the stored shortcut past the setting, straight from the defaults. The result is empty
  // when nothing is stored, when the value is not data, and when the data does not decode.
  std::optional<HotKey> stored() {
    auto value = defaults.object("searchHotKey");
    if (!value) return std::nullopt;
    auto* data = std::get_if<DefaultsData>(&*value);
    if (!data) return std::nullopt;
    return decodeHotKey(std::string(data->begin(), data->end()));
  }

  fake::ManualRuntime runtime;
  fake::FakeDefaults defaults;
  fake::FakeHotKeyService service;
  fake::FakeSystemLog log;
  HotKeyCenter center{service, runtime.mainQueue(), log};
  int toggles = 0;
};

TEST_F(ShortcutSettingTest, AnythingButAStoredHotKeyFallsBackToControlOptionF) {
  const HotKey fallback{3, 0xC0000, "⌃⌥F"};
  // The last two cases decode correctly, yet a stored shortcut also needs a modifier other than
  // Shift: 0 has none, and 131072 is 0x20000, Shift alone. In the string case the JSON is valid
  // and just the value's type is wrong.
  const std::pair<const char*, std::optional<DefaultsValue>> cases[] = {
      {"nothing stored", std::nullopt},
      {"a string",
       DefaultsValue(std::string(R"({"keyCode":40,"modifiers":1179648,"display":"⇧⌘K"})"))},
      {"no display", DefaultsValue(bytes(R"({"keyCode":40,"modifiers":1179648})"))},
      {"not JSON", DefaultsValue(bytes("\x01\x02garbage"))},
      {"a number", DefaultsValue(std::int64_t{3})},
      {"a bare letter", DefaultsValue(bytes(R"({"keyCode":3,"modifiers":0,"display":"F"})"))},
      {"Shift only", DefaultsValue(bytes(R"({"keyCode":3,"modifiers":131072,"display":"⇧F"})"))},
  };
  for (const auto& [name, value] : cases) {
    defaults.values.clear();
    if (value) defaults.values["searchHotKey"] = *value;
    // Taken after the case's value is in place, so that any increase comes from the setting.
    int writes = defaults.writeCount;
    EXPECT_EQ(make()->hotKey(), fallback) << name;
    EXPECT_EQ(defaults.writeCount, writes) << name << ": nothing is written back";
  }

  // A valid value under the same key is accepted, which shows that the fallbacks above come from
  // the values and not from a wrong key. 1179648 is 0x120000.
  defaults.values["searchHotKey"] = bytes(R"({"keyCode":40,"modifiers":1179648,"display":"⇧⌘K"})");
  EXPECT_EQ(make()->hotKey(), (HotKey{40, 0x120000, "⇧⌘K"}));
}

TEST_F(ShortcutSettingTest, ChangingThroughTheBindingStoresDataAndLeavesOneRegistration) {
  auto setting = make();
  setting->registerCurrent();  // as at launch
  int notified = 0;
  auto subscription = setting->observe([&] { ++notified; });

  setting->binding().set(HotKey{40, 0x120000, "⇧⌘K"});
  EXPECT_EQ(setting->hotKey(), (HotKey{40, 0x120000, "⇧⌘K"}));
  // At least one notification is required; a change may notify more than once.
  EXPECT_GE(notified, 1);
  EXPECT_EQ(stored(), (HotKey{40, 0x120000, "⇧⌘K"}));
  ASSERT_EQ(service.active.size(), 1u);
  EXPECT_EQ(service.active.begin()->second.keyCode, 40u);
  EXPECT_EQ(service.active.begin()->second.serviceModifiers, 0x300u);

  ASSERT_TRUE(service.press(40, 0x300));
  runtime.runUntilIdle();
  EXPECT_EQ(toggles, 1);

  int writes = defaults.writeCount;
  // An empty value is ignored rather than stored: shortcut, write count and binding stay as they
  // were.
  setting->binding().set(std::nullopt);
  EXPECT_EQ(setting->hotKey(), (HotKey{40, 0x120000, "⇧⌘K"}));
  EXPECT_EQ(defaults.writeCount, writes);
  EXPECT_EQ(setting->binding().get(), (HotKey{40, 0x120000, "⇧⌘K"}));
}

TEST_F(ShortcutSettingTest, SavingWhileRecordingStoresButRegistersNothing) {
  auto setting = make();
  setting->registerCurrent();
  // Set directly, as no recorder takes part. The registration made just above must be gone by the
  // end too, since the service is expected to hold nothing.
  setting->isRecording = true;
  setting->hotKey.set({1, 0x100000, "⌘S"});
  setting->save();
  EXPECT_EQ(stored(), (HotKey{1, 0x100000, "⌘S"}));
  EXPECT_TRUE(service.active.empty());
}

TEST_F(ShortcutSettingTest, ARefusedCombinationIsStillStoredAndShown) {
  auto setting = make();
  // Refuses whatever is registered from here on. The test has registered nothing before, so there
  // is no working combination to return to and the refused one is kept.
  service.refusalStatus = -9878;
  setting->binding().set(HotKey{40, 0x120000, "⇧⌘K"});
  EXPECT_EQ(stored(), (HotKey{40, 0x120000, "⇧⌘K"}));
  EXPECT_EQ(setting->hotKey().display, "⇧⌘K");
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Tarvolen: could not register hotkey ⇧⌘K (-9878)"}));
}

TEST_F(ShortcutSettingTest, ARefusedNewCombinationLeavesTheWorkingOneRegisteredAndStored) {
  const HotKey working{40, 0x120000, "⇧⌘K"};
  const HotKey held{1, 0x100000, "⌘S"};
  // Refuses this one combination, key 1 with 0x100000 converted to 0x100, while others still
  // register.
  service.heldElsewhere.push_back({1, hotKeyServiceModifiers(0x100000)});
  auto setting = make();
  setting->binding().set(working);
  EXPECT_EQ(setting->refusedHotKey(), std::nullopt);

  // As the recorder does it: stored while recording, registered when it stops.
  setting->isRecording = true;
  // Nothing is registered while the flag is set, so the refusal cannot be noticed yet and the held
  // combination replaces the working one for the moment.
  setting->binding().set(held);
  setting->isRecording = false;
  setting->registerCurrent();

  // The refused combination is remembered apart, while the value and the stored data both go back
  // to the working one.
  EXPECT_EQ(setting->refusedHotKey(), held);
  EXPECT_EQ(setting->hotKey(), working);
  EXPECT_EQ(stored(), working);
  ASSERT_EQ(service.active.size(), 1u);
  EXPECT_TRUE(service.press(40, hotKeyServiceModifiers(0x120000)));
  runtime.runUntilIdle();
  EXPECT_EQ(toggles, 1);

  setting->binding().set(HotKey{3, 0xC0000, "⌃⌥F"});
  EXPECT_EQ(setting->refusedHotKey(), std::nullopt) << "a registered one clears the refusal";
  EXPECT_EQ(service.active.size(), 1u);
}

}  // namespace
}  // namespace tarvolen
