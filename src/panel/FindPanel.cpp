/*
 * Places, sizes and focuses the find panel and turns its key presses into session actions. show()
 * positions the window, focuses the query field and installs a key monitor, which orderOut()
 * removes again. A key event passes through handleKeyDown(), which maps it to a command, runs that
 * command and reports whether the event is used up. Callbacks that may outlive the panel reach it
 * through a weak reference to self_.
 */
#include "panel/FindPanel.h"

#include <cmath>

namespace tarvolen {

namespace {

// The pointer's y in the bottom-left space counts from the top of its pixel: the top row of a
// display reads as its maxY and the bottom row as minY + 1, so the top edge belongs to the display
// and the bottom edge to the one below.
bool containsPointer(const Rect& frame, Point p) {
  if (frame.isNull()) return false;
  return p.x >= frame.minX() && p.x < frame.maxX() && p.y > frame.minY() && p.y <= frame.maxY();
}

}  // namespace

PanelCommand panelKeyCommand(std::uint32_t keyCode, std::uint64_t flags,
                             bool hasSelectedSettingsHit, bool isEditingText) {
  switch (keyCode) {
    case kKeyEscape:
      return PanelCommand::close;
    case kKeyReturn:
    case kKeyKeypadEnter:
      // Tested before the modifiers, so with a settings hit selected even Command-Return opens
      // that hit.
      if (hasSelectedSettingsHit) return PanelCommand::openSelectedSettingsHit;
      // Command first: Command-Shift-Return presses.
      if (flags & kModifierCommand) return PanelCommand::pressCurrent;
      if (flags & kModifierShift) return PanelCommand::stepBackward;
      return PanelCommand::stepForward;
    case kKeyTab:
      return (flags & kModifierShift) ? PanelCommand::selectPreviousSettingsHit
                                      : PanelCommand::selectNextSettingsHit;
    // The arrows ignore the modifiers: Up and Down step with or without Shift.
    case kKeyDown:
      return PanelCommand::stepForward;
    case kKeyUp:
      return PanelCommand::stepBackward;
    default:
      // While the field is being edited, an ordinary key is left alone; otherwise the field gets
      // the focus first and then receives that same key.
      return isEditingText ? PanelCommand::none : PanelCommand::focusQueryField;
  }
}

bool consumesKey(PanelCommand command) {
  return command != PanelCommand::none && command != PanelCommand::focusQueryField;
}

FindPanel::FindPanel(Dependencies deps)
    : window_(deps.window),
      screens_(deps.screens),
      displays_(deps.displays),
      keyMonitors_(deps.keyMonitors),
      mainQueue_(deps.mainQueue),
      actions_(deps.actions) {}

// A callback that has already locked its weak reference finds a null pointer instead of a dead
// panel. The monitor is removed here too, for a panel destroyed while still shown.
FindPanel::~FindPanel() {
  *self_ = nullptr;
  if (keyMonitor_) keyMonitors_.removeMonitor(*keyMonitor_);
}

std::optional<Point> FindPanel::placementOrigin(const std::vector<ScreenDescription>& screens,
                                                const std::optional<ScreenDescription>& mainScreen,
                                                Point mouse, double panelWidth) {
  const ScreenDescription* target = nullptr;
  for (const auto& screen : screens)
    if (containsPointer(screen.frame, mouse)) {
      target = &screen;
      break;
    }
  // When no frame contains the pointer, the main display takes over.
  if (!target && mainScreen) target = &*mainScreen;
  if (!target) return std::nullopt;
  // Centring uses the full frame and the height uses the visible one. For a frame from 0 to 1440,
  // a panel 510 wide and a usable area starting at y = 70, the origin is (465, 130).
  return Point{target->frame.midX() - 0.5 * panelWidth,
               target->visibleFrame.minY() + kBottomMargin};
}

double FindPanel::targetHeight(int suggestionCount) {
  if (suggestionCount <= 0) return kBarHeight;
  // Three suggestions give 150 + 56 + 14 = 220.
  return 50.0 * suggestionCount + 56 + 14;
}

std::optional<Rect> FindPanel::resizedFrame(Rect current, int suggestionCount) {
  double target = targetHeight(suggestionCount);
  if (std::abs(current.height() - target) <= 0.5) return std::nullopt;
  // minY is kept, and since y points upwards the added height goes to the top.
  return Rect(current.minX(), current.minY(), current.width(), target);
}

void FindPanel::show() {
  Rect frame = window_.frame();
  // Without a display there is no origin, and the window opens where it last was.
  if (auto origin = placementOrigin(screens_.screens(), displays_.mainScreen(),
                                    displays_.mouseLocation(), frame.width()))
    window_.setFrameOrigin(*origin);
  window_.makeKeyAndOrderFront();
  focusQueryField(true);
  // The field may not be laid out yet; try once more after the current event.
  std::weak_ptr<FindPanel*> weak = self_;
  mainQueue_.async([weak] {
    auto self = weak.lock();
    if (!self || !*self) return;
    // Runs only if the first attempt didn't lead to editing, and passes false so that text already
    // in the field is not selected.
    if (!(*self)->window_.isEditingText()) (*self)->focusQueryField(false);
  });
  // Repeated show() calls keep the one monitor; a second would handle each key twice.
  if (!keyMonitor_) {
    keyMonitor_ = keyMonitors_.addKeyDownMonitor([weak](const KeyEvent& event, WindowID window) {
      auto self = weak.lock();
      if (!self || !*self) return false;
      return (*self)->handleKeyDown(event, window);
    });
  }
}

void FindPanel::orderOut() {
  window_.orderOut();
  if (keyMonitor_) {
    keyMonitors_.removeMonitor(*keyMonitor_);
    // Without the reset, the next show() would take the removed monitor for a live one and install
    // none.
    keyMonitor_.reset();
  }
}

void FindPanel::updateHeight(int suggestionCount) {
  if (auto frame = resizedFrame(window_.frame(), suggestionCount)) window_.setFrame(*frame);
}

void FindPanel::makeKeyAndOrderFront() { window_.makeKeyAndOrderFront(); }

bool FindPanel::isKeyWindow() { return window_.isKeyWindow(); }

void FindPanel::focusQueryField(bool selectAll) {
  // Focusing again is skipped during editing, so unless a selection is asked for the caret stays
  // where the user put it.
  if (window_.isEditingText()) {
    if (selectAll) window_.selectAllText();
    return;
  }
  if (!window_.focusFirstEditableTextField()) return;
  if (selectAll)
    window_.selectAllText();
  else
    window_.moveCaretToEnd();
}

bool FindPanel::handleKeyDown(const KeyEvent& event, WindowID window) {
  // Events for other windows are passed on untouched.
  if (window != window_.windowID()) return false;
  auto command = panelKeyCommand(event.keyCode, event.modifierFlags,
                                 actions_.hasSelectedSettingsHit(), window_.isEditingText());
  switch (command) {
    case PanelCommand::close:
      actions_.close();
      break;
    case PanelCommand::openSelectedSettingsHit:
      actions_.openSelectedSettingsHit();
      break;
    case PanelCommand::pressCurrent:
      actions_.pressCurrent();
      break;
    case PanelCommand::stepForward:
      actions_.step(1);
      break;
    case PanelCommand::stepBackward:
      actions_.step(-1);
      break;
    case PanelCommand::selectNextSettingsHit:
      actions_.moveSettingsSelection(1);
      break;
    case PanelCommand::selectPreviousSettingsHit:
      actions_.moveSettingsSelection(-1);
      break;
    case PanelCommand::focusQueryField:
      focusQueryField(false);
      break;
    case PanelCommand::none:
      break;
  }
  // For focusQueryField this is false, so the key that triggered the focus still goes on to the
  // field.
  return consumesKey(command);
}

}  // namespace tarvolen
