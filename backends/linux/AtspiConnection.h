#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/AtspiCallBatch.h"

typedef struct _GDBusConnection GDBusConnection;

namespace tarvolen::linux_backend {

class AccessibilityBus;

// What the backend holds of the accessibility bus: a GDBus connection of our own for the first
// contact and the structure snapshot, the links (`AtspiBusLinks`) every request goes over, the call
// time-out, and which applications recently stopped answering.
//
// The buses are reached here, each within a time-out. libatspi is not used: every request goes
// over our own connections, and its connection, never read, would only gather the change signals
// it subscribes to.
class AtspiConnection {
 public:
  explicit AtspiConnection(AccessibilityBus& launcher);
  ~AtspiConnection();
  AtspiConnection(const AtspiConnection&) = delete;
  AtspiConnection& operator=(const AtspiConnection&) = delete;

  // Whether the accessibility bus answered.
  bool isConnected() const { return connected_; }
  // Why the accessibility bus cannot be used; empty when connected.
  const std::string& unavailableReason() const { return unavailableReason_; }

  // The call time-out for an application's requests, as its caller last set it.
  int callTimeoutMs(const std::string& busName) const;
  void setCallTimeout(const std::string& busName, int ms);

  // Our own connection to the accessibility bus; null when not connected. GDBus connections are
  // thread-safe, so no lock is needed to use it.
  GDBusConnection* bus() const { return bus_; }
  // The links to the accessibility bus for calls of our own; null when not connected.
  const std::shared_ptr<AtspiBusLinks>& busLinks() const { return busLinks_; }

  // Where calls to `busName` go: straight to the application when it offers a connection of its
  // own (GTK's bridge does), which spares every call and reply the way through the bus daemon;
  // else over the bus. The application is asked for its address only when `mayAsk`.
  AtspiRoute route(const std::string& busName, int timeoutMs, bool mayAsk);

  // An application that let a call run into its time-out: further requests to it fail at once for
  // a while, so that a search pass asking a hung application for the bounds of many hits does not
  // wait for every one of them.
  bool isStalled(const std::string& busName);
  void noteStalled(const std::string& busName);

  // Whether the application keeps the showing state of its elements (GTK 4 sets it on windows
  // only); absent until its toolkit is known. A bus name is never reused, so this stays true.
  std::optional<bool> keepsShowingState(const std::string& busName) const;
  // Takes the replies (null when absent) to the application's ToolkitName and Version.
  void noteToolkit(const std::string& busName, GVariant* name, GVariant* version);

 private:
  bool connected_ = false;
  std::string unavailableReason_;
  mutable std::mutex mutex_;
  std::map<std::string, int> timeouts_;
  GDBusConnection* bus_ = nullptr;
  std::shared_ptr<AtspiBusLinks> busLinks_;
  std::map<std::string, std::chrono::steady_clock::time_point> stalled_;
  std::map<std::string, bool> keepsShowingState_;
  // Null where the application offers no connection of its own.
  std::map<std::string, std::shared_ptr<AtspiBusLinks>> peers_;
};

}  // namespace tarvolen::linux_backend
