#pragma once

#include "platform/Displays.h"
#include "platform/Screens.h"

namespace tarvolen {

// The pointer and the main display from Qt, in the bottom-left screen space. Displays are described
// by `screens` (the backend's list), so identifiers and work areas agree with it.
class QtDisplays final : public Displays {
 public:
  explicit QtDisplays(Screens& screens) : screens_(screens) {}

  Point mouseLocation() override;
  // The screen of the window with the keyboard focus, else the primary screen; nothing when the
  // screen list is empty.
  std::optional<ScreenDescription> mainScreen() override;

 private:
  Screens& screens_;
};

}  // namespace tarvolen
