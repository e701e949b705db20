#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "backends/linux/AtspiBusLinks.h"

typedef struct _GVariant GVariant;
typedef struct DBusMessage DBusMessage;

namespace tarvolen::linux_backend {

// Where the calls to one application go: over the bus to its bus name, or straight to the
// application over a connection of its own. No links: the application has gone, every call fails.
struct AtspiRoute {
  std::shared_ptr<AtspiBusLinks> links;
  std::string busName;
  bool direct = false;
};

// Calls to one application sent at once and waited for together, so that a request costs one
// round trip however many calls it makes. A batch has a connection of its own for its life, and
// its thread reads the replies: batches of different threads never wait for one another.
// Lives on one thread.
class AtspiCallBatch {
 public:
  AtspiCallBatch(const AtspiRoute& route, int timeoutMs);
  ~AtspiCallBatch();
  AtspiCallBatch(const AtspiCallBatch&) = delete;
  AtspiCallBatch& operator=(const AtspiCallBatch&) = delete;

  // Sends one call; its reply (null on any error, or when not of `replyType`) is at the returned
  // slot after `wait()`. `parameters` is a tuple of strings and numbers, or null; taken when
  // floating, as GDBus does.
  GVariant** send(const std::string& path, const char* interface, const char* method,
                  GVariant* parameters, const char* replyType);
  // Asks for one property alone (Qt 6.4 crashes when asked for all of an interface's at once); the
  // reply is "(v)", for `propertyValue`.
  GVariant** sendProperty(const std::string& path, const char* interface, const char* property);
  // Waits for every reply sent so far, until the time-out after the first call at the latest.
  void wait();
  // Whether a call ran into its time-out, or found the application gone: it does not answer.
  bool timedOut() const { return timedOut_; }

  // A batch of one call: its reply, a new reference (null on any error); `timedOut` is set when
  // the application did not answer.
  static GVariant* callOne(const AtspiRoute& route, int timeoutMs, const std::string& path,
                           const char* interface, const char* method, GVariant* parameters,
                           const char* replyType, bool& timedOut);
  // The value a property's reply ("(v)") holds, when of `type`: a new reference, or null.
  static GVariant* propertyValue(GVariant* reply, const char* type);
  // The number a property's reply holds (a double, as AT-SPI's values are), or nothing.
  static std::optional<double> numberValue(GVariant* reply);

 private:
  struct Slot {
    GVariant* reply = nullptr;
    const char* replyType = nullptr;
  };
  static int onMessage(DBusConnection* connection, DBusMessage* message, void* data);
  void take(DBusMessage* reply, Slot& slot);

  AtspiRoute route_;
  int timeoutMs_;
  DBusConnection* link_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  bool started_ = false;
  std::deque<Slot> slots_;
  std::unordered_map<std::uint32_t, Slot*> waiting_;
  bool timedOut_ = false;
};

}  // namespace tarvolen::linux_backend
