#pragma once

namespace tarvolen {

// The one thread that owns all observable state. Touching that state elsewhere is a programming error
// that stops the process, in every build.
class MainThread {
 public:
  // Makes the calling thread the main thread.
  static void adopt();
  static bool isCurrent();
  // Stops the process with a message naming `what` unless called on the main thread.
  static void check(const char* what);
};

}  // namespace tarvolen
