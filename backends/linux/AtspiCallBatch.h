#pragma once

#include <deque>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GVariant GVariant;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;

namespace tarvolen::linux_backend {

// Where the calls to one application go: over the bus to its bus name, or straight to the
// application over a connection of its own.
struct AtspiRoute {
  GDBusConnection* connection = nullptr;
  std::string busName;
  bool direct = false;
};

// Calls to one application sent at once over a GDBus connection and waited for together, so that
// a request costs one round trip however many calls it makes. GDBus connections are thread-safe:
// batches of several threads share one connection without a lock. Lives on one thread.
class AtspiCallBatch {
 public:
  AtspiCallBatch(const AtspiRoute& route, int timeoutMs);
  ~AtspiCallBatch();
  AtspiCallBatch(const AtspiCallBatch&) = delete;
  AtspiCallBatch& operator=(const AtspiCallBatch&) = delete;

  // Sends one call; its reply (null on any error) is at the returned slot after `wait()`. Takes
  // `parameters` when floating, as GDBus does.
  GVariant** send(const std::string& path, const char* interface, const char* method,
                  GVariant* parameters, const char* replyType);
  // Waits for every reply sent so far; each ends by its time-out at the latest.
  void wait();
  // Whether a call ran into its time-out, or found the application gone: it does not answer.
  bool timedOut() const { return timedOut_; }

 private:
  struct Slot {
    AtspiCallBatch* batch;
    GVariant* reply = nullptr;
  };
  static void onReply(GObject* source, GAsyncResult* result, void* data);

  AtspiRoute route_;
  int timeoutMs_;
  GMainContext* context_;
  std::deque<Slot> slots_;
  int left_ = 0;
  bool timedOut_ = false;
};

}  // namespace tarvolen::linux_backend
