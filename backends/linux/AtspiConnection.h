#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ProcessID.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;
typedef struct _GVariantType GVariantType;

namespace tarvolen::linux_backend {

class AccessibilityBus;

// Our connection to the accessibility bus, with the call time-out of each application and which
// applications recently stopped answering. Requests are plain D-Bus calls on one GDBus
// connection, which is thread-safe: calls of several threads are in flight at the same time, so a
// stalled application costs only the walks that ask it. No lock is held across a call.
//
// The buses are reached within a time-out, and none is launched for us.
class AtspiConnection {
 public:
  explicit AtspiConnection(AccessibilityBus& launcher);
  ~AtspiConnection();
  AtspiConnection(const AtspiConnection&) = delete;
  AtspiConnection& operator=(const AtspiConnection&) = delete;

  bool isConnected() const { return bus_ != nullptr; }
  // Why the accessibility bus cannot be used; empty when connected.
  const std::string& unavailableReason() const { return unavailableReason_; }
  // Null when not connected.
  GDBusConnection* bus() const { return bus_; }

  // The call time-out for an application's requests, as its caller last set it.
  int callTimeoutMs(const std::string& busName) const;
  void setCallTimeout(const std::string& busName, int ms);

  // The process behind a bus name, as the bus daemon knows it.
  std::optional<ProcessID> processOf(const std::string& busName);
  // The root objects of the applications on the bus: (bus name, path) each.
  std::vector<std::pair<std::string, std::string>> applications();

  // One method call; the reply, or null on any failure. A call that ran into its time-out marks
  // the application as stalled. Takes over a floating `parameters`.
  GVariant* call(const std::string& busName, const std::string& path, const char* interface,
                 const char* method, GVariant* parameters, const GVariantType* replyType,
                 int timeoutMs);

  // An application that let a call run into its time-out: further requests to it fail at once for
  // a while, so that a search pass asking a hung application for the bounds of many hits does not
  // wait for every one of them.
  bool isStalled(const std::string& busName);
  void noteStalled(const std::string& busName);

 private:
  std::string unavailableReason_;
  GDBusConnection* bus_ = nullptr;
  mutable std::mutex mutex_;
  std::map<std::string, int> timeouts_;
  std::map<std::string, std::chrono::steady_clock::time_point> stalled_;
};

}  // namespace tarvolen::linux_backend
