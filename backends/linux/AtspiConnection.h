#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace tarvolen::linux_backend {

// What the backend holds of the accessibility bus: libatspi's connection (made once per process,
// libatspi has only one), a GDBus connection of our own for calls libatspi does not offer, the call
// time-out, and which applications recently stopped answering.
class AtspiConnection {
 public:
  AtspiConnection();
  ~AtspiConnection();
  AtspiConnection(const AtspiConnection&) = delete;
  AtspiConnection& operator=(const AtspiConnection&) = delete;

  // Whether libatspi reached the accessibility bus.
  bool isConnected() const { return connected_; }

  // Handles the signals libatspi has queued, so none pile up. `atspiLock()` held.
  void drainEvents();

  int callTimeoutMs() const;
  // Lowers libatspi's call time-out; a longer one than in force is ignored.
  void shortenCallTimeout(int ms);

  // Our own connection to the accessibility bus, made at first use; null when it cannot be made.
  // GDBus connections are thread-safe, so no lock is needed to use it.
  GDBusConnection* bus();

  // An application that let a call run into its time-out: further requests to it fail at once for
  // a while, so that a search pass asking a hung application for the bounds of many hits does not
  // wait for every one of them.
  bool isStalled(const std::string& busName);
  void noteStalled(const std::string& busName);

 private:
  bool connected_ = false;
  mutable std::mutex mutex_;
  // libatspi's default until shortened.
  int callTimeoutMs_ = 800;
  std::once_flag busOnce_;
  GDBusConnection* bus_ = nullptr;
  std::map<std::string, std::chrono::steady_clock::time_point> stalled_;
};

}  // namespace tarvolen::linux_backend
