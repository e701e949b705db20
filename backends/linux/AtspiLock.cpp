#include "backends/linux/AtspiLock.h"

namespace tarvolen::linux_backend {

std::recursive_mutex& atspiLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace tarvolen::linux_backend
