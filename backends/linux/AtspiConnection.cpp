#include "backends/linux/AtspiConnection.h"

#include <gio/gio.h>

#include <cstdlib>

#include "backends/linux/AccessibilityBus.h"
#include "backends/linux/DBusConnect.h"

namespace tarvolen::linux_backend {

namespace {

constexpr auto kStallMemory = std::chrono::seconds(2);
// The call time-out until a caller sets one.
constexpr int kDefaultCallTimeoutMs = 800;
// A bus that has not answered within this does not answer.
constexpr int kContactTimeoutMs = 1000;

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
  connected_ = true;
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

int AtspiConnection::callTimeoutMs(const std::string& busName) const {
  std::lock_guard lock(mutex_);
  auto it = timeouts_.find(busName);
  return it == timeouts_.end() ? kDefaultCallTimeoutMs : it->second;
}

void AtspiConnection::setCallTimeout(const std::string& busName, int ms) {
  std::lock_guard lock(mutex_);
  timeouts_[busName] = ms;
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
