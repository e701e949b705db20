/*
 * Lets one process per X display own a session bus name, and lets short-lived commands call the
 * process that owns it. The owner goes through claim, then publish, and finally release; callers
 * go through requestOpen or requestShowSettings, which both end in request. Both sides check
 * sessionBusAvailable before touching QDBusConnection::sessionBus(), because that check may still
 * set the address Qt will connect to. Incoming calls arrive at the two scriptable slots, which
 * pass them on to the stored callbacks.
 */
#include "app/InstanceBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <cctype>
#include <cstdlib>

namespace tarvolen::app {

namespace {

// `tarvolen open` waits no longer than this for the instance to answer.
constexpr int kRequestTimeoutMs = 5000;

}  // namespace

// Takes the digits right after the last colon and stops at the first other character, so
// "host:12.1" gives "12" and a name ending in ".Display12". The screen number is dropped because
// all screens of a display share one instance.
std::optional<std::string> InstanceBus::serviceName(const std::string& display) {
  const auto colon = display.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string number;
  for (std::size_t i = colon + 1;
       i < display.size() && std::isdigit(static_cast<unsigned char>(display[i])); ++i)
    number += display[i];
  if (number.empty()) return std::nullopt;
  return std::string(kInterface) + ".Display" + number;
}

bool InstanceBus::sessionBusAvailable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A preset address is accepted without a test; a dead one shows up later as a connection that is
  // not connected.
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  // Only a real socket owned by this user counts; a leftover plain file or another user's socket
  // leaves the bus unavailable.
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid())
    return false;
  // Changes the environment of the whole process. It has to happen before the first sessionBus()
  // call, since Qt connects then and keeps that connection.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
  return true;
}

InstanceBus::InstanceBus(std::function<void(std::optional<std::string>)> open,
                         std::function<void()> showSettings)
    : open_(std::move(open)), showSettings_(std::move(showSettings)) {}

InstanceBus::Claim InstanceBus::claim(const std::string& service, std::string& error) {
  if (!sessionBusAvailable()) {
    error = "no session bus";
    return Claim::unavailable;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    error = bus.lastError().message().toStdString();
    return Claim::unavailable;
  }
  // With DontQueueService a name already taken is answered at once instead of leaving us in line
  // to inherit it later. DontAllowReplacement keeps a later instance from taking it over.
  auto reply = bus.interface()->registerService(QString::fromStdString(service),
                                                QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) {
    error = reply.error().message().toStdString();
    return Claim::unavailable;
  }
  // The bus answered but gave us no ownership, so another owner exists; `error` stays untouched in
  // this case.
  if (reply.value() != QDBusConnectionInterface::ServiceRegistered) return Claim::alreadyRunning;
  return Claim::claimed;
}

// Exports only the slots marked Q_SCRIPTABLE. Between claim and this call the name exists without
// its object, which request reports as still starting.
bool InstanceBus::publish() {
  return QDBusConnection::sessionBus().registerObject(kObjectPath, this,
                                                      QDBusConnection::ExportScriptableSlots);
}

// Expects a connected bus, as interface() is null without one.
void InstanceBus::release(const std::string& service) {
  QDBusConnection::sessionBus().unregisterObject(kObjectPath);
  QDBusConnection::sessionBus().interface()->unregisterService(QString::fromStdString(service));
}

bool InstanceBus::ownedElsewhere(const std::string& service) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  auto owner = bus.interface()->serviceOwner(QString::fromStdString(service));
  // baseService() is our own unique connection name, so a name we hold ourselves does not count. A
  // failed lookup reads as not owned.
  return owner.isValid() && !owner.value().isEmpty() && owner.value() != bus.baseService();
}

InstanceBus::Request InstanceBus::requestOpen(const std::string& service,
                                              const std::optional<std::string>& query,
                                              std::string& error) {
  // The call always carries one string, so a missing query travels as an empty one and Open turns
  // it back into nullopt.
  return request(service, "Open", {QString::fromStdString(query.value_or(std::string()))}, error);
}

InstanceBus::Request InstanceBus::requestShowSettings(const std::string& service,
                                                      std::string& error) {
  return request(service, "ShowSettings", {}, error);
}

InstanceBus::Request InstanceBus::request(const std::string& service, const char* method,
                                          const QVariantList& args, std::string& error) {
  if (!sessionBusAvailable()) {
    error = "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return Request::notRunning;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    error = "the session bus does not answer: " + bus.lastError().message().toStdString();
    return Request::failed;
  }
  auto call = QDBusMessage::createMethodCall(QString::fromStdString(service), kObjectPath,
                                             kInterface, method);
  call.setArguments(args);
  // No auto-start: the name is ours, not an activatable service.
  call.setAutoStartService(false);
  // Blocks the caller until the reply or the timeout; a timeout comes back as an error message and
  // ends in the last return.
  QDBusMessage reply = bus.call(call, QDBus::Block, kRequestTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return Request::delivered;
  const QString name = reply.errorName();
  if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
    error = "Tarvolen is not running on this display";
    return Request::notRunning;
  }
  if (name == "org.freedesktop.DBus.Error.UnknownObject" ||
      name == "org.freedesktop.DBus.Error.UnknownMethod") {
    error = "Tarvolen is still starting on this display; try again";
    return Request::failed;
  }
  error = reply.errorMessage().toStdString();
  return Request::failed;
}

void InstanceBus::Open(const QString& query) {
  if (!open_) return;
  if (query.isEmpty())
    open_(std::nullopt);
  else
    open_(query.toStdString());
}

void InstanceBus::ShowSettings() {
  if (showSettings_) showSettings_();
}

}  // namespace tarvolen::app
