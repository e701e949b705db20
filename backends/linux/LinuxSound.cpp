#include "backends/linux/LinuxSound.h"

namespace tarvolen::linux_backend {

void LinuxSound::beep() {
  if (!x_) return;
  // Percent 0: the user's configured bell volume.
  xcb_bell(x_->get(), 0);
  xcb_flush(x_->get());
}

}  // namespace tarvolen::linux_backend
