#pragma once

namespace tarvolen {

// The find panel as the search session drives it (main thread).
class FindPanelControl {
 public:
  virtual ~FindPanelControl() = default;
  // Places the panel on the display under the pointer, makes it key, focuses the query field with
  // its text selected and installs the panel's key handling.
  virtual void show() = 0;
  // Hides the panel and removes its key handling.
  virtual void orderOut() = 0;
  // Resizes the panel for that many suggestion rows.
  virtual void updateHeight(int suggestionCount) = 0;
  // Brings the panel back to the front with keyboard focus.
  virtual void makeKeyAndOrderFront() = 0;
  virtual bool isKeyWindow() = 0;
};

}  // namespace tarvolen
