#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/Displays.h"
#include "platform/KeyEvent.h"
#include "platform/LocalKeyMonitors.h"
#include "platform/Screens.h"
#include "runtime/DispatchQueue.h"
#include "search/FindPanelControl.h"

namespace tarvolen {

// The floating window the panel logic drives; frames are in the bottom-left screen space.
class PanelWindow {
 public:
  virtual ~PanelWindow() = default;
  virtual WindowID windowID() = 0;
  virtual Rect frame() = 0;
  virtual void setFrameOrigin(Point origin) = 0;
  // Also redisplays.
  virtual void setFrame(Rect frame) = 0;
  virtual void makeKeyAndOrderFront() = 0;
  virtual void orderOut() = 0;
  virtual bool isKeyWindow() = 0;

  // Whether the query field is being edited (the field editor has the focus).
  virtual bool isEditingText() = 0;
  // Makes the first editable text field of the content, depth-first, the focus; false when none.
  virtual bool focusFirstEditableTextField() = 0;
  // On the focused field.
  virtual void selectAllText() = 0;
  virtual void moveCaretToEnd() = 0;
};

// What the panel's keys do in the search session (the controller's operations).
class FindPanelActions {
 public:
  virtual ~FindPanelActions() = default;
  virtual void close() = 0;
  virtual void step(int direction) = 0;
  virtual void pressCurrent() = 0;
  virtual void moveSettingsSelection(int direction) = 0;
  virtual void openSelectedSettingsHit() = 0;
  virtual bool hasSelectedSettingsHit() = 0;
};

// Adapts any controller with those operations and `selectedSettingsHit()`.
template <class Controller>
class ControllerPanelActions final : public FindPanelActions {
 public:
  explicit ControllerPanelActions(Controller& controller) : controller_(controller) {}
  void close() override { controller_.close(); }
  void step(int direction) override { controller_.step(direction); }
  void pressCurrent() override { controller_.pressCurrent(); }
  void moveSettingsSelection(int direction) override {
    controller_.moveSettingsSelection(direction);
  }
  void openSelectedSettingsHit() override { controller_.openSelectedSettingsHit(); }
  bool hasSelectedSettingsHit() override { return controller_.selectedSettingsHit().has_value(); }

 private:
  Controller& controller_;
};

enum class PanelCommand {
  close,
  openSelectedSettingsHit,
  pressCurrent,
  stepForward,
  stepBackward,
  selectNextSettingsHit,
  selectPreviousSettingsHit,
  focusQueryField,  // the key then goes on into the field
  none,
};

// The panel's key policy for one key-down event.
PanelCommand panelKeyCommand(std::uint32_t keyCode, std::uint64_t modifierFlags,
                             bool hasSelectedSettingsHit, bool isEditingText);
// Whether the event is taken away from the field after the command.
bool consumesKey(PanelCommand command);

// The find panel: placement on the display under the pointer, height for the suggestions, focus of
// the query field and the key commands of the session.
class FindPanel final : public FindPanelControl {
 public:
  static constexpr double kWidth = 510;
  static constexpr double kBarHeight = 48;
  static constexpr double kBottomMargin = 60;

  struct Dependencies {
    PanelWindow& window;
    Screens& screens;
    Displays& displays;
    LocalKeyMonitors& keyMonitors;
    DispatchQueue& mainQueue;
    FindPanelActions& actions;
  };

  explicit FindPanel(Dependencies deps);
  ~FindPanel() override;

  // A panel whose keys drive `controller` (the search controller), owning the adapter.
  template <class Controller>
  static std::unique_ptr<FindPanel> forController(Controller& controller, PanelWindow& window,
                                                  Screens& screens, Displays& displays,
                                                  LocalKeyMonitors& keyMonitors,
                                                  DispatchQueue& mainQueue) {
    auto actions = std::make_unique<ControllerPanelActions<Controller>>(controller);
    auto panel = std::make_unique<FindPanel>(
        Dependencies{window, screens, displays, keyMonitors, mainQueue, *actions});
    panel->ownedActions_ = std::move(actions);
    return panel;
  }

  // The bottom-left corner for a panel of that width: centred on the display under the pointer,
  // else on the main display, 60 points above the bottom of the usable area; nothing without a
  // display.
  static std::optional<Point> placementOrigin(const std::vector<ScreenDescription>& screens,
                                              const std::optional<ScreenDescription>& mainScreen,
                                              Point mouse, double panelWidth);
  static double targetHeight(int suggestionCount);
  // The new frame, growing upwards; nothing when the height is already within half a point.
  static std::optional<Rect> resizedFrame(Rect current, int suggestionCount);

  void show() override;
  void orderOut() override;
  void updateHeight(int suggestionCount) override;
  void makeKeyAndOrderFront() override;
  bool isKeyWindow() override;

  void focusQueryField(bool selectAll);
  // The key monitor's handler; true when the event is consumed.
  bool handleKeyDown(const KeyEvent& event, WindowID window);
  bool hasKeyMonitor() const { return keyMonitor_.has_value(); }

 private:
  PanelWindow& window_;
  Screens& screens_;
  Displays& displays_;
  LocalKeyMonitors& keyMonitors_;
  DispatchQueue& mainQueue_;
  FindPanelActions& actions_;
  std::unique_ptr<FindPanelActions> ownedActions_;
  std::optional<LocalKeyMonitors::Token> keyMonitor_;
  std::shared_ptr<FindPanel*> self_ = std::make_shared<FindPanel*>(this);
};

}  // namespace tarvolen
