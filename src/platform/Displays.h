#pragma once

#include <optional>

#include "geometry/Geometry.h"
#include "platform/Screens.h"

namespace tarvolen {

// What placing a window needs beside the screen list of `Screens`: the pointer and the main
// display, both in the bottom-left screen space (main thread).
class Displays {
 public:
  virtual ~Displays() = default;
  virtual Point mouseLocation() = 0;
  // The display holding the window with the keyboard focus; nothing when there is none.
  virtual std::optional<ScreenDescription> mainScreen() = 0;
};

}  // namespace tarvolen
