#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

typedef struct DBusConnection DBusConnection;

namespace tarvolen::linux_backend {

// libdbus connections of our own to one address: the accessibility bus, or an application's own
// bus. Each is lent to one thread at a time, which writes, reads and parses its messages itself.
// GDBus reads and parses the messages of every connection of a process on one worker thread of its
// own: four walks at once kept that thread busy and each read about a quarter of what it read
// alone. Connections are made as threads need them and kept for the next.
class AtspiBusLinks {
 public:
  // `messageBus`: a bus daemon, which wants a Hello before anything else.
  AtspiBusLinks(std::string address, bool messageBus);
  ~AtspiBusLinks();
  AtspiBusLinks(const AtspiBusLinks&) = delete;
  AtspiBusLinks& operator=(const AtspiBusLinks&) = delete;

  // A connection for the calling thread alone until it is given back; null when none can be made
  // (the socket is gone). Connecting does not wait for the other end: what it costs is waited for
  // with the first replies, within their time-out.
  DBusConnection* take();
  // `reusable`: every reply came; a connection with replies outstanding is closed, so that none of
  // them is taken for the next caller's.
  void give(DBusConnection* connection, bool reusable);
  // The other end closed a connection: the application has gone, and the idle connections go.
  void noteClosed();
  bool isClosed() const { return closed_; }

 private:
  std::string address_;
  bool messageBus_;
  std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::vector<DBusConnection*> idle_;
};

}  // namespace tarvolen::linux_backend
