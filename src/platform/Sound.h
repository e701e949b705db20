#pragma once

namespace tarvolen {

class Sound {
 public:
  virtual ~Sound() = default;
  // The system alert sound.
  virtual void beep() = 0;
};

}  // namespace tarvolen
