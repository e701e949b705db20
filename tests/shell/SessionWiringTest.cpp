// The shell, the shortcut and the early key catcher wired to the real search controller.
#include <gtest/gtest.h>

#include "backends/fake/FakeAccessibility.h"
#include "backends/fake/FakeAccessibilityReader.h"
#include "backends/fake/FakeDefaults.h"
#include "backends/fake/FakeDisplays.h"
#include "backends/fake/FakeEventMonitors.h"
#include "backends/fake/FakeFindPanel.h"
#include "backends/fake/FakeHighlightDisplay.h"
#include "backends/fake/FakeHotKeyService.h"
#include "backends/fake/FakeKeyTap.h"
#include "backends/fake/FakeLocalKeyMonitors.h"
#include "backends/fake/FakeMouseEvents.h"
#include "backends/fake/FakeScreenReader.h"
#include "backends/fake/FakeScreens.h"
#include "backends/fake/FakeSessionServices.h"
#include "backends/fake/FakeSettingsSearch.h"
#include "backends/fake/FakeSound.h"
#include "backends/fake/FakeSystemLog.h"
#include "backends/fake/FakeWindowServer.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "panel/FindBarModel.h"
#include "panel/FindPanel.h"
#include "search/FindController.h"
#include "shell/SearchSession.h"
#include "shortcuts/EarlyKeyCatcher.h"
#include "shortcuts/ShortcutSetting.h"

namespace tarvolen {
namespace {

KeyEvent typed(std::uint32_t code, const char* text) { return KeyEvent{code, 0, text, text}; }

// The services are a base class, not a member, because bases are built first: accessibility needs
// runtime.clock() in its own initializer.
class SessionWiringTest : public ::testing::Test, protected fake::FakeSessionServices {
 protected:
  SessionWiringTest() {
    workspace.ownPid = 1;
    workspace.frontmost = RunningApplication{100, "org.example.editor", "", "", "Editor"};
    workspace.running = {*workspace.frontmost};
    // Built in the constructor body, after every member is initialized, so the panel pointer set
    // by the factory cannot be overwritten by its nullptr initializer. The controller owns the
    // panel; the pointer kept here only observes it.
    controller = std::make_unique<FindController>(dependencies(
        accessibility,
        [this](FindController&) {
          auto p = std::make_unique<fake::FakeFindPanel>();
          panel = p.get();
          return p;
        },
        std::make_unique<fake::FakeHighlightDisplay>(), EarlyKeyCatcher::factory(tap, runtime)));
    // Registers the shortcut that the setting holds, which connects service.press() to the toggle
    // handler below.
    setting.registerCurrent();
  }

  fake::FakeAccessibility accessibility{runtime.clock()};
  fake::FakeKeyTap tap;
  fake::FakeFindPanel* panel = nullptr;
  // Declared after tap and accessibility so that it is destroyed before them, since it was built
  // from both.
  std::unique_ptr<FindController> controller;

  fake::FakeHotKeyService service;
  fake::FakeSystemLog log;
  fake::FakeDefaults defaults;
  HotKeyCenter center{service, runtime.mainQueue(), log};
  // Looks the controller up on each use instead of keeping a reference, because the pointer is
  // still null when this member is initialized.
  ControllerSearchSession<FindController> session{
      [this]() -> FindController& { return *controller; }};
  // The same handler opens and closes: it toggles the session, so two presses in a row bring the
  // controller back to closed.
  ShortcutSetting setting{defaults, center, [this] { toggleSearch(session); }};
};

TEST_F(SessionWiringTest, TheShortcutOpensEarlyKeysTypeAndEscapeElsewhereCloses) {
  service.press(3, 0x1800);
  runtime.runUntilIdle();
  ASSERT_TRUE(controller->isOpen());
  EXPECT_EQ(tap.tapCount(), 1u);

  // Activation takes a moment: the editor still has the keyboard.
  workspace.active = false;
  // Dropping keeps the letter from the editor, and the catcher hands it to the query instead; both
  // halves are needed, or the key would be lost or typed twice.
  EXPECT_EQ(tap.keyDown(0, typed(0, "a")), TapDisposition::drop);
  EXPECT_EQ(tap.keyDown(11, typed(11, "b")), TapDisposition::drop);
  EXPECT_EQ(controller->query(), "ab");
  workspace.active = true;
  EXPECT_EQ(tap.keyDown(8, typed(8, "c")), TapDisposition::pass) << "the panel has it now";
  // The query is still "ab": the passed "c" is left to the panel, and the fake panel here types
  // nothing into the controller.
  EXPECT_EQ(FindBarModel::input(*controller), (FindBarInput{"ab", 0, 0, std::nullopt, true}))
      << "the find bar reads the session's query and scan state";

  // Escape is recognized by its key code, without a converted event, and is dropped even while the
  // panel has the keyboard. The catcher closes the session later through the queue, so the queue
  // has to run before the check.
  EXPECT_EQ(tap.keyDown(kKeyEscape, std::nullopt), TapDisposition::drop);
  runtime.runUntilIdle();
  EXPECT_FALSE(controller->isOpen());
  EXPECT_EQ(tap.tapCount(), 0u);

  service.press(3, 0x1800);
  runtime.runUntilIdle();
  EXPECT_TRUE(controller->isOpen());
  service.press(3, 0x1800);
  runtime.runUntilIdle();
  EXPECT_FALSE(controller->isOpen());
}

// A panel window that is always ready to edit.
class ReadyWindow final : public PanelWindow {
 public:
  // The same number is passed to keyMonitors.keyDown() below, so those events count as belonging
  // to this window.
  WindowID windowID() override { return 5; }
  Rect frame() override { return current; }
  void setFrameOrigin(Point origin) override { current.origin = origin; }
  void setFrame(Rect frame) override { current = frame; }
  void makeKeyAndOrderFront() override { key = true; }
  void orderOut() override { key = false; }
  bool isKeyWindow() override { return key; }
  bool isEditingText() override { return true; }
  bool focusFirstEditableTextField() override { return true; }
  void selectAllText() override {}
  void moveCaretToEnd() override {}
  // The width enters the expected origin in the test below; changing it moves the panel.
  Rect current{0, 0, 510, 48};
  bool key = false;
};

// Replaces the fake panel by the real FindPanel, so that key events run from the local monitor
// through the panel to the controller, and closing runs back to the window.
TEST(SessionPanelWiringTest, ThePanelsKeysDriveTheController) {
  fake::FakeSessionServices services;
  fake::ManualRuntime& runtime = services.runtime;
  fake::FakeAccessibility accessibility{runtime.clock()};
  fake::FakeKeyTap tap;
  fake::FakeScreens screens;
  fake::FakeDisplays displays;
  fake::FakeLocalKeyMonitors keyMonitors;
  ReadyWindow window;
  screens.list = {{1, Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 850), 1}};
  // A point inside the only screen, so the panel has a screen to open on.
  displays.mouse = {10, 10};
  // Declared last so that it is destroyed first: its panel is given the window, screens, displays
  // and monitors by reference, and they must outlive it.
  FindController controller(services.dependencies(
      accessibility,
      [&](FindController& c) -> std::unique_ptr<FindPanelControl> {
        return FindPanel::forController(c, window, screens, displays, keyMonitors,
                                        runtime.mainQueue());
      },
      std::make_unique<fake::FakeHighlightDisplay>(), EarlyKeyCatcher::factory(tap, runtime)));

  controller.open();
  runtime.runUntilIdle();
  // Centered across the screen: (1440 - 510) / 2 = 465. Vertically, 85 lies 60 past the 25 at
  // which the second rectangle of the screen starts.
  EXPECT_EQ(window.current.origin, (Point{465, 85}));
  EXPECT_TRUE(window.key);
  ASSERT_EQ(keyMonitors.monitorCount(), 1u);

  // False means the monitor did not consume the event, so it would go on to the text field; true
  // for Escape below means it stops there.
  EXPECT_FALSE(keyMonitors.keyDown(KeyEvent{0, 0, "a", "a"}, 5)) << "letters go to the field";
  EXPECT_TRUE(keyMonitors.keyDown(KeyEvent{kKeyEscape, 0, std::nullopt, std::nullopt}, 5));
  // The queue is not run in between: unlike Escape through the key tap, Escape in the panel closes
  // at once.
  EXPECT_FALSE(controller.isOpen());
  EXPECT_FALSE(window.key);
  EXPECT_EQ(keyMonitors.monitorCount(), 0u) << "closing from inside the monitor removes it";
}

}  // namespace
}  // namespace tarvolen
