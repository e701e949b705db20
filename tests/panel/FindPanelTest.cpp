/*
 * Checks a floating find panel against a recording window, recorded actions and fake system
 * services. The static functions for placement and height and the key table are tested first as
 * plain calculations; the fixture then drives a real panel through show, key events, height
 * changes and orderOut. A key travels from the monitor through the command table to the actions or
 * back to the query field. Work that show() puts on the main queue runs when a test calls
 * runUntilIdle, so assertions before and after that call see different stages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/fake/FakeDisplays.h"
#include "backends/fake/FakeLocalKeyMonitors.h"
#include "backends/fake/FakeScreens.h"
#include "backends/fake/ManualRuntime.h"
#include "panel/FindPanel.h"

namespace tarvolen {
namespace {

// A window with one editable query field; records what the panel does to it.
class RecordingWindow final : public PanelWindow {
 public:
  // Key events are sent with a window number: 9 addresses this panel, and the tests use 3 for some
  // other window.
  WindowID windowID() override { return 9; }
  Rect frame() override { return current; }
  void setFrameOrigin(Point origin) override { current.origin = origin; }
  void setFrame(Rect frame) override {
    current = frame;
    // Counted here but not in setFrameOrigin, so that moving the panel into place in show() is not
    // mistaken for a resize.
    ++resizes;
  }
  void makeKeyAndOrderFront() override {
    key = true;
    log.push_back("front");
  }
  void orderOut() override {
    key = false;
    log.push_back("out");
  }
  bool isKeyWindow() override { return key; }
  bool isEditingText() override { return editing; }
  bool focusFirstEditableTextField() override {
    // A failed focus leaves no log entry and does not start editing, which lets a test tell an
    // early attempt from the one that succeeded.
    if (!hasField) return false;
    editing = true;
    log.push_back("focus");
    return true;
  }
  void selectAllText() override { log.push_back("selectAll"); }
  void moveCaretToEnd() override { log.push_back("caretToEnd"); }

  // 48 is the height for no suggestions, so show() has only an origin to change and the width of
  // 510 enters the centring.
  Rect current{0, 0, 510, 48};
  bool key = false;
  bool editing = false;
  bool hasField = true;
  int resizes = 0;
  std::vector<std::string> log;
};

class RecordingActions final : public FindPanelActions {
 public:
  void close() override { log.push_back("close"); }
  void step(int d) override { log.push_back(d > 0 ? "step+1" : "step-1"); }
  void pressCurrent() override { log.push_back("press"); }
  void moveSettingsSelection(int d) override { log.push_back(d > 0 ? "select+1" : "select-1"); }
  void openSelectedSettingsHit() override { log.push_back("open"); }
  // Decides whether Return opens a settings hit or acts on the find hits.
  bool hasSelectedSettingsHit() override { return selected; }
  bool selected = false;
  std::vector<std::string> log;
};

ScreenDescription screen(Rect frame, Rect visible) { return {1, frame, visible, 1}; }

TEST(FindPanelPlacementTest, CentresOnTheDisplayUnderThePointerAboveTheDock) {
  const auto left = screen({0, 0, 1440, 900}, {0, 25, 1440, 850});
  const auto right = screen({1440, 100, 1920, 1080}, {1440, 100, 1920, 1050});
  const std::vector<ScreenDescription> both{left, right};
  struct Case {
    const char* name;
    std::vector<ScreenDescription> screens;
    std::optional<ScreenDescription> main;
    Point mouse;
    std::optional<Point> expected;
  };
  // The origin is centred across the visible area and sits 60 above its bottom: (1440 - 510) / 2 =
  // 465 and 25 + 60 = 85. A display owns its top edge but not its bottom edge, while its left edge
  // is inside and its right edge outside. So y = 900 belongs to the lower of two stacked displays,
  // and x = 1440 is off the left one. A pointer on no display falls back to the main screen, and
  // without one there is no origin. Several cases name the other display as main, so that the
  // fallback would give a different answer.
  const Case cases[] = {
      {"Dock at the bottom", both, right, {700, 400}, Point{465, 85}},
      {"second display", both, left, {2000, 500}, Point{1440 + 960 - 255, 160}},
      {"first match wins", {left, left}, std::nullopt, {10, 10}, Point{465, 85}},
      {"far edge is outside", both, right, {1440, 50}, Point{1440 + 960 - 255, 160}},
      {"top row of a display", both, right, {700, 900}, Point{465, 85}},
      {"bottom edge belongs below",
       {left, screen({0, 900, 1440, 900}, {0, 900, 1440, 900})},
       std::nullopt,
       {700, 900},
       Point{465, 85}},
      {"top row of the upper display",
       {left, screen({0, 900, 1440, 900}, {0, 900, 1440, 900})},
       left,
       {700, 1800},
       Point{465, 960}},
      {"between displays: main screen", both, left, {5000, 5000}, Point{465, 85}},
      {"nowhere, no main screen", both, std::nullopt, {5000, 5000}, std::nullopt},
      {"no displays", {}, std::nullopt, {0, 0}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindPanel::placementOrigin(c.screens, c.main, c.mouse, 510), c.expected) << c.name;
}

TEST(FindPanelHeightTest, GrowsUpwardsFiftyPointsPerSuggestionWithHalfAPointTolerance) {
  // The first suggestion adds 72 and each further one 50, so from one suggestion on the height is
  // 70 + 50 × count, such as 270 for four.
  const std::pair<int, double> heights[] = {{0, 48}, {1, 120}, {2, 170}, {3, 220}, {4, 270}};
  for (auto [count, height] : heights) EXPECT_EQ(FindPanel::targetHeight(count), height) << count;

  Rect current(465, 85, 510, 48);
  EXPECT_EQ(FindPanel::resizedFrame(current, 4), Rect(465, 85, 510, 270));
  // No value means the frame already fits and the window need not be touched.
  EXPECT_EQ(FindPanel::resizedFrame(current, 0), std::nullopt);
  // A difference of exactly 0.5 from 270 is still tolerated in both directions; 269.4 is 0.6 away
  // and gives a new frame. The origin stays at 85, so the height is added at the top.
  EXPECT_EQ(FindPanel::resizedFrame(Rect(465, 85, 510, 269.5), 4), std::nullopt);
  EXPECT_EQ(FindPanel::resizedFrame(Rect(465, 85, 510, 270.5), 4), std::nullopt);
  EXPECT_EQ(FindPanel::resizedFrame(Rect(465, 85, 510, 269.4), 4), Rect(465, 85, 510, 270));
}

TEST(PanelKeyCommandTest, Table) {
  constexpr auto shift = kModifierShift;
  constexpr auto command = kModifierCommand;
  struct Case {
    std::uint32_t key;
    std::uint64_t flags;
    bool selected;
    bool editing;
    PanelCommand expected;
  };
  // The order of the checks matters. Escape closes even with a settings hit selected. For Return
  // and keypad Enter a selected hit wins over the modifiers, then Command wins over Shift, and
  // Shift alone steps back. The arrows ignore both modifiers and selection. An unmapped key gives
  // no command while the field is being edited and otherwise asks for the field to be focused.
  const Case cases[] = {
      {kKeyEscape, 0, false, true, PanelCommand::close},
      {kKeyEscape, 0, true, true, PanelCommand::close},
      {kKeyReturn, 0, true, true, PanelCommand::openSelectedSettingsHit},
      {kKeyReturn, shift, true, true, PanelCommand::openSelectedSettingsHit},
      {kKeyKeypadEnter, command, true, true, PanelCommand::openSelectedSettingsHit},
      {kKeyReturn, command, false, true, PanelCommand::pressCurrent},
      {kKeyReturn, command | shift, false, true, PanelCommand::pressCurrent},
      {kKeyReturn, shift, false, true, PanelCommand::stepBackward},
      {kKeyReturn, 0, false, true, PanelCommand::stepForward},
      {kKeyKeypadEnter, 0, false, false, PanelCommand::stepForward},
      {kKeyKeypadEnter, shift, false, true, PanelCommand::stepBackward},
      {kKeyTab, 0, false, true, PanelCommand::selectNextSettingsHit},
      {kKeyTab, shift, true, true, PanelCommand::selectPreviousSettingsHit},
      {kKeyDown, 0, false, true, PanelCommand::stepForward},
      {kKeyDown, shift, true, true, PanelCommand::stepForward},
      {kKeyUp, shift | command, false, true, PanelCommand::stepBackward},
      {0, 0, false, true, PanelCommand::none},
      {0, 0, false, false, PanelCommand::focusQueryField},
      {kKeyDelete, command, true, false, PanelCommand::focusQueryField},
  };
  for (const auto& c : cases)
    EXPECT_EQ(panelKeyCommand(c.key, c.flags, c.selected, c.editing), c.expected)
        << "key " << c.key << " flags " << std::hex << c.flags << " selected " << c.selected;
  EXPECT_TRUE(consumesKey(PanelCommand::close));
  EXPECT_TRUE(consumesKey(PanelCommand::stepForward));
  // These two must let the event through: the typed key still has to reach the query field, also
  // when that field has just been focused for it.
  EXPECT_FALSE(consumesKey(PanelCommand::none));
  EXPECT_FALSE(consumesKey(PanelCommand::focusQueryField));
}

class FindPanelTest : public ::testing::Test {
 protected:
  // One display with the pointer on it, so show() places the panel at (465, 85) as in the
  // placement cases.
  FindPanelTest() {
    screens.list = {screen({0, 0, 1440, 900}, {0, 25, 1440, 850})};
    displays.mouse = {700, 400};
  }
  // The characters are the same for every event; the tests tell keys apart by code and flags.
  KeyEvent key(std::uint32_t code, std::uint64_t flags = 0) { return {code, flags, "a", "a"}; }

  fake::ManualRuntime runtime;
  RecordingWindow window;
  fake::FakeScreens screens;
  fake::FakeDisplays displays;
  fake::FakeLocalKeyMonitors monitors;
  RecordingActions actions;
  // Declared last because it is built from the members above, and it is destroyed before them.
  FindPanel panel{{window, screens, displays, monitors, runtime.mainQueue(), actions}};
};

TEST_F(FindPanelTest, ShowPlacesFocusesWithTheQuerySelectedAndInstallsOneMonitor) {
  panel.show();
  EXPECT_EQ(window.current, Rect(465, 85, 510, 48));
  EXPECT_EQ(window.log, (std::vector<std::string>{"front", "focus", "selectAll"}));
  // Runs the focus attempt that show() queued. The field is already being edited by then, so the
  // selected query must not be disturbed.
  runtime.runUntilIdle();
  EXPECT_EQ(window.log.size(), 3u) << "the deferred focus leaves a field being edited alone";
  EXPECT_EQ(monitors.monitorCount(), 1u);

  panel.show();
  EXPECT_EQ(monitors.monitorCount(), 1u);
  EXPECT_EQ(monitors.addCount, 1);
}

TEST_F(FindPanelTest, DeferredFocusPutsTheCaretAtTheEndWhenTheFieldWasNotReady) {
  // The immediate attempt in show() finds no field, which leaves the work to the queued one. That
  // one puts the caret at the end instead of selecting, so the next key does not replace text
  // already in the field.
  window.hasField = false;
  panel.show();
  EXPECT_EQ(window.log, (std::vector<std::string>{"front"}));
  window.hasField = true;
  runtime.runUntilIdle();
  EXPECT_EQ(window.log, (std::vector<std::string>{"front", "focus", "caretToEnd"}));
}

TEST_F(FindPanelTest, KeysForThePanelBecomeCommandsAndOtherWindowsPassUntouched) {
  panel.show();
  runtime.runUntilIdle();
  EXPECT_FALSE(monitors.keyDown(key(kKeyEscape), 3)) << "the settings window's Escape";
  EXPECT_TRUE(actions.log.empty());

  // With a hit selected, Shift+Return opens it instead of stepping back, and Escape still closes.
  actions.selected = true;
  EXPECT_TRUE(monitors.keyDown(key(kKeyReturn, kModifierShift), 9));
  EXPECT_TRUE(monitors.keyDown(key(kKeyEscape), 9));
  actions.selected = false;
  EXPECT_TRUE(monitors.keyDown(key(kKeyReturn, kModifierCommand | kModifierShift), 9));
  EXPECT_TRUE(monitors.keyDown(key(kKeyTab, kModifierShift), 9));
  EXPECT_TRUE(monitors.keyDown(key(kKeyUp), 9));
  EXPECT_EQ(actions.log,
            (std::vector<std::string>{"open", "close", "press", "select-1", "step-1"}));

  // A letter while the field is not being edited brings the field back, caret at the end, and
  // goes on into it.
  window.editing = false;
  window.log.clear();
  EXPECT_FALSE(monitors.keyDown(key(0), 9));
  EXPECT_EQ(window.log, (std::vector<std::string>{"focus", "caretToEnd"}));
  // The key before this has put the field back into editing, so the next letter needs no focus and
  // must leave the log empty.
  window.log.clear();
  EXPECT_FALSE(monitors.keyDown(key(0), 9));
  EXPECT_TRUE(window.log.empty());
}

TEST_F(FindPanelTest, OrderingOutRemovesTheMonitorOnce) {
  panel.show();
  panel.orderOut();
  // A second orderOut finds no monitor left and must not remove it again.
  panel.orderOut();
  EXPECT_EQ(monitors.removeCount, 1);
  EXPECT_EQ(monitors.monitorCount(), 0u);
  EXPECT_FALSE(monitors.keyDown(key(kKeyEscape), 9));
  EXPECT_TRUE(actions.log.empty());
  EXPECT_FALSE(panel.isKeyWindow());
}

TEST_F(FindPanelTest, UpdateHeightKeepsTheBottomEdge) {
  panel.show();
  panel.updateHeight(2);
  EXPECT_EQ(window.current, Rect(465, 85, 510, 170));
  // The same count asks for the height the window already has, so no second setFrame may follow.
  panel.updateHeight(2);
  EXPECT_EQ(window.resizes, 1);
  panel.updateHeight(0);
  EXPECT_EQ(window.current, Rect(465, 85, 510, 48));
}

TEST_F(FindPanelTest, WithoutAMonitorTheNextShowTriesAgain) {
  // The fake hands out no monitor. show() must not remember this as installed, or the panel would
  // stay without keys on later shows.
  monitors.refuse = true;
  panel.show();
  EXPECT_FALSE(panel.hasKeyMonitor());
  monitors.refuse = false;
  panel.show();
  EXPECT_TRUE(panel.hasKeyMonitor());
}

}  // namespace
}  // namespace tarvolen
