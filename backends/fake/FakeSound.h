/*
 * Counts beeps instead of making a sound.
 */
#pragma once

#include "platform/Sound.h"

namespace tarvolen::fake {

class FakeSound final : public Sound {
 public:
  void beep() override { ++beeps; }
  int beeps = 0;
};

}  // namespace tarvolen::fake
