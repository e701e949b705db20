/*
 * Answers the pointer position and main screen from two public fields; main is empty until
 * assigned, meaning no main screen.
 */
#pragma once

#include <optional>

#include "platform/Displays.h"

namespace tarvolen::fake {

class FakeDisplays final : public Displays {
 public:
  Point mouseLocation() override { return mouse; }
  std::optional<ScreenDescription> mainScreen() override { return main; }

  Point mouse;
  std::optional<ScreenDescription> main;
};

}  // namespace tarvolen::fake
