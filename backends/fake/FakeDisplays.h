#pragma once

#include <optional>
#include <vector>

#include "platform/Displays.h"

namespace tarvolen::fake {

class FakeDisplays final : public Displays {
 public:
  std::vector<Display> screens() override { return displays; }
  std::optional<Display> mainScreen() override { return main; }
  Point mouseLocation() override { return mouse; }

  std::vector<Display> displays;
  std::optional<Display> main;
  Point mouse;
};

}  // namespace tarvolen::fake
