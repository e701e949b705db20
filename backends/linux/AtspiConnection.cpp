#include "backends/linux/AtspiConnection.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <cstdlib>

#include "backends/linux/AccessibilityBus.h"
#include "backends/linux/AtspiLock.h"
#include "backends/linux/DBusConnect.h"

namespace tarvolen::linux_backend {

namespace {

constexpr auto kStallMemory = std::chrono::seconds(2);
// Until a caller sets one; libatspi's default.
constexpr int kDefaultCallTimeoutMs = 800;
// A bus that has not answered within this does not answer.
constexpr int kContactTimeoutMs = 1000;

// libatspi's D-Bus connection is attached to a main context of its own, dispatched only under the
// lock, so that a GUI toolkit's main loop never runs libatspi code on another thread. libatspi
// keeps one connection per process, so this is made once and kept.
// `address` is the accessibility bus that has just answered us.
GMainContext* libatspiContext(const std::string& address) {
  static GMainContext* context = [&]() -> GMainContext* {
    std::lock_guard lock(atspiLock());
    // libatspi would otherwise look the bus up itself, on the session bus, without a time-out. It
    // reads the variable only here; it is not left for the processes we start.
    bool given = std::getenv("AT_SPI_BUS_ADDRESS") != nullptr;
    if (!given) setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
    bool started = atspi_init() <= 1 && atspi_get_a11y_bus();
    if (!given) unsetenv("AT_SPI_BUS_ADDRESS");
    if (!started) return nullptr;
    GMainContext* own = g_main_context_new();
    atspi_set_main_context(own);
    return own;
  }();
  return context;
}

}  // namespace

AtspiConnection::AtspiConnection(AccessibilityBus& launcher) {
  std::string address;
  if (const char* given = std::getenv("AT_SPI_BUS_ADDRESS"); given && *given) {
    address = given;
  } else if (auto found = launcher.address()) {
    address = *found;
  } else {
    unavailableReason_ = launcher.hasSessionBus() ? "the accessibility bus launcher does not answer"
                                                  : "there is no session bus that answers";
    return;
  }
  bus_ = connectToBus(address, kContactTimeoutMs);
  if (!bus_) {
    unavailableReason_ = "the accessibility bus does not answer";
    return;
  }
  busLinks_ = std::make_shared<AtspiBusLinks>(address, true);
  connected_ = libatspiContext(address) != nullptr;
  if (!connected_) unavailableReason_ = "libatspi could not connect to the accessibility bus";
}

AtspiConnection::~AtspiConnection() {
  if (bus_) g_object_unref(bus_);
}

AtspiRoute AtspiConnection::route(const std::string& busName, int timeoutMs, bool mayAsk) {
  AtspiRoute viaBus{busLinks_, busName, false};
  if (!busLinks_ || busName.empty()) return viaBus;
  {
    std::lock_guard lock(mutex_);
    if (auto it = peers_.find(busName); it != peers_.end()) {
      if (!it->second) return viaBus;
      // The application has gone: its calls fail at once, as calls to a dead process do.
      if (it->second->isClosed()) return {nullptr, busName, false};
      return {it->second, busName, true};
    }
  }
  if (!mayAsk) return viaBus;
  AtspiCallBatch batch(viaBus, timeoutMs);
  GVariant** reply = batch.send("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application",
                                "GetApplicationBusAddress", nullptr, "(s)");
  batch.wait();
  if (batch.timedOut()) return viaBus;  // asked again at the next request
  std::shared_ptr<AtspiBusLinks> peer;
  const gchar* address = nullptr;
  if (*reply) g_variant_get(*reply, "(&s)", &address);
  if (address && *address) {
    peer = std::make_shared<AtspiBusLinks>(address, false);
    // An address we cannot reach (another mount namespace): the bus is the way.
    DBusConnection* first = peer->take();
    if (!first) peer.reset();
    if (first) peer->give(first, true);
  }
  std::lock_guard lock(mutex_);
  auto it = peers_.emplace(busName, std::move(peer)).first;
  return it->second ? AtspiRoute{it->second, busName, true} : viaBus;
}

void AtspiConnection::drainEvents() {
  if (!connected_) return;
  GMainContext* context = libatspiContext({});
  for (int i = 0; i < 1000 && g_main_context_iteration(context, FALSE); ++i) {
  }
}

int AtspiConnection::callTimeoutMs(const std::string& busName) const {
  std::lock_guard lock(mutex_);
  auto it = timeouts_.find(busName);
  return it == timeouts_.end() ? kDefaultCallTimeoutMs : it->second;
}

void AtspiConnection::setCallTimeout(const std::string& busName, int ms) {
  std::lock_guard lock(mutex_);
  timeouts_[busName] = ms;
}

void AtspiConnection::applyCallTimeout(int ms) {
  if (ms == timeoutInForce_ || (timeoutInForce_ == 0 && ms == kDefaultCallTimeoutMs)) return;
  timeoutInForce_ = ms;
  // The same bound for applications that have just started: a stopped application would otherwise
  // hold a walk for 15 seconds at first contact. Measured: a call to a stopped application then
  // fails after one to four time-outs (with -1 here, after three or more).
  atspi_set_timeout(ms, ms);
}

bool AtspiConnection::isStalled(const std::string& busName) {
  std::lock_guard lock(mutex_);
  auto it = stalled_.find(busName);
  if (it == stalled_.end()) return false;
  if (std::chrono::steady_clock::now() - it->second < kStallMemory) return true;
  stalled_.erase(it);
  return false;
}

void AtspiConnection::noteStalled(const std::string& busName) {
  std::lock_guard lock(mutex_);
  stalled_[busName] = std::chrono::steady_clock::now();
}

std::optional<bool> AtspiConnection::keepsShowingState(const std::string& busName) const {
  std::lock_guard lock(mutex_);
  auto it = keepsShowingState_.find(busName);
  if (it == keepsShowingState_.end()) return std::nullopt;
  return it->second;
}

void AtspiConnection::noteToolkit(const std::string& busName, GVariant* name, GVariant* version) {
  auto text = [](GVariant* reply) -> std::string {
    if (!reply) return {};
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string result = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                             ? g_variant_get_string(value, nullptr)
                             : "";
    g_variant_unref(value);
    return result;
  };
  std::string toolkit = text(name);
  bool keeps = !toolkit.empty() && !(toolkit == "GTK" && text(version).starts_with("4"));
  std::lock_guard lock(mutex_);
  keepsShowingState_[busName] = keeps;
}

}  // namespace tarvolen::linux_backend
