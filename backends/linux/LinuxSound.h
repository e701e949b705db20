#pragma once

#include <memory>

#include "backends/linux/X11Connection.h"
#include "platform/Sound.h"

namespace tarvolen::linux_backend {

// The X server's bell, which desktops turn into their alert sound.
class LinuxSound final : public Sound {
 public:
  explicit LinuxSound(std::shared_ptr<X11Connection> connection) : x_(std::move(connection)) {}
  void beep() override;

 private:
  std::shared_ptr<X11Connection> x_;
};

}  // namespace tarvolen::linux_backend
