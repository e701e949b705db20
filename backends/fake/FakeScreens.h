/*
 * Reports whatever screens the test puts in the list, none by default.
 */
#pragma once

#include <vector>

#include "platform/Screens.h"

namespace tarvolen::fake {

class FakeScreens final : public Screens {
 public:
  std::vector<ScreenDescription> screens() override { return list; }

  std::vector<ScreenDescription> list;
};

}  // namespace tarvolen::fake
