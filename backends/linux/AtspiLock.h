#pragma once

#include <mutex>

namespace tarvolen::linux_backend {

// libatspi is not thread-safe: its object cache, its D-Bus connection and the references it hands
// out are shared process-wide. Every libatspi call, including the release of an object, happens
// under this one lock. It is recursive because releasing a handle can happen while a request holds
// it.
std::recursive_mutex& atspiLock();

}  // namespace tarvolen::linux_backend
