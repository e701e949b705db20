#pragma once

#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace tarvolen::linux_backend {

// The session bus address the environment names, never one launched for us: libdbus and GDBus
// would otherwise start a session bus (and an accessibility bus launcher) that outlives the
// process. Absent when there is none.
std::optional<std::string> sessionBusAddress();

// A new connection to the message bus at `address`, authenticated and registered within
// `timeoutMs`; null when the bus cannot be reached or stays silent.
GDBusConnection* connectToBus(const std::string& address, int timeoutMs);

}  // namespace tarvolen::linux_backend
