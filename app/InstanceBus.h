#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <string>

namespace tarvolen::app {

// The running instance's service on the session bus: `tarvolen open` and `tarvolen settings` reach
// it there. One name per
// X display, so that a user with two displays on one bus runs one instance on each.
class InstanceBus final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "io.tarvolen.Tarvolen")

 public:
  static constexpr const char* kObjectPath = "/io/tarvolen/Tarvolen";
  static constexpr const char* kInterface = "io.tarvolen.Tarvolen";

  // "io.tarvolen.Tarvolen.Display0" for ":0", ":0.0" and "localhost:0"; nothing for a name that
  // holds no display number.
  static std::optional<std::string> serviceName(const std::string& display);
  // Whether a session bus can be reached without starting one: libdbus would otherwise launch a
  // bus of its own that outlives us. Fills in DBUS_SESSION_BUS_ADDRESS from the runtime folder's
  // bus socket when only that is there.
  static bool sessionBusAvailable();

  // `open` runs on the main thread with the query to type in, if any; `showSettings` brings up the
  // settings window.
  explicit InstanceBus(std::function<void(std::optional<std::string>)> open,
                       std::function<void()> showSettings = {});

  enum class Claim { claimed, alreadyRunning, unavailable };
  // Asks for the name, without queueing behind another owner: the one instance of the display.
  Claim claim(const std::string& service, std::string& error);
  // Offers `Open` once the instance can open its find bar; false when the bus refuses.
  bool publish();
  // Gives the name up, for an instance that replaces this one.
  void release(const std::string& service);
  // Whether another connection than ours owns `service`.
  static bool ownedElsewhere(const std::string& service);

  enum class Request { delivered, notRunning, failed };
  // Asks the instance owning `service` to open the find bar; `error` says why it could not.
  static Request requestOpen(const std::string& service, const std::optional<std::string>& query,
                             std::string& error);
  // Asks it to show its settings window.
  static Request requestShowSettings(const std::string& service, std::string& error);

 public slots:
  // Empty: open without typing anything in.
  Q_SCRIPTABLE void Open(const QString& query);
  Q_SCRIPTABLE void ShowSettings();

 private:
  static Request request(const std::string& service, const char* method, const QVariantList& args,
                         std::string& error);

  std::function<void(std::optional<std::string>)> open_;
  std::function<void()> showSettings_;
};

}  // namespace tarvolen::app
