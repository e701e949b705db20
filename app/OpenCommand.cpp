/*
 * Turns the open and settings commands into one blocking bus request each and maps the outcome to
 * an exit status and a message. Both entry points differ only in the callable they hand to
 * askRunningInstance, which works out the service name from DISPLAY.
 */
#include "app/OpenCommand.h"

#include <QCoreApplication>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "app/FindCommand.h"
#include "app/InstanceBus.h"

namespace tarvolen::app {

namespace {

using Ask = std::function<InstanceBus::Request(const std::string& service, std::string& error)>;

// One request to the instance running on this display.
int askRunningInstance(int argc, char** argv, const Ask& ask, std::ostream& err) {
  const char* display = std::getenv("DISPLAY");
  // An unset DISPLAY becomes an empty string, which has no colon and so yields no name.
  auto service = InstanceBus::serviceName(display ? display : "");
  if (!service) {
    err << "tarvolen: no X11 display (DISPLAY is not set)\n";
    return kCannotSearch;
  }
  // Qt's D-Bus calls need an application object, so it must exist before `ask` runs.
  QCoreApplication application(argc, argv);
  std::string error;
  switch (ask(*service, error)) {
    case InstanceBus::Request::delivered:
      return 0;
    case InstanceBus::Request::notRunning:
      err << "tarvolen: " << error << "; start it with `tarvolen`\n";
      return kCannotSearch;
    case InstanceBus::Request::failed:
      break;
  }
  err << "tarvolen: the running instance did not answer: " << error << "\n";
  return kCannotSearch;
}

}  // namespace

int runOpen(int argc, char** argv, const std::optional<std::string>& query, std::ostream& err) {
  return askRunningInstance(
      argc, argv,
      [&query](const std::string& service, std::string& error) {
        // Capturing by reference is enough because `ask` is called before runOpen returns.
        return InstanceBus::requestOpen(service, query, error);
      },
      err);
}

int runShowSettings(int argc, char** argv, std::ostream& err) {
  return askRunningInstance(argc, argv, &InstanceBus::requestShowSettings, err);
}

}  // namespace tarvolen::app
