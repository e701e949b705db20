#pragma once

#include <limits>

namespace tarvolen {

// Seconds on the runtime's monotonic clock.
using TimePoint = double;

inline constexpr TimePoint distantPast = -std::numeric_limits<double>::infinity();
inline constexpr TimePoint distantFuture = std::numeric_limits<double>::infinity();

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  // A blocking wait inside background work (between accessibility actions, for example). On the
  // virtual clock of tests it only moves time forward.
  virtual void sleep(double seconds) = 0;
};

}  // namespace tarvolen
