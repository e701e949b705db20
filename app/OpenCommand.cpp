#include "app/OpenCommand.h"

#include <QCoreApplication>
#include <cstdlib>
#include <ostream>

#include "app/FindCommand.h"
#include "app/InstanceBus.h"

namespace tarvolen::app {

int runOpen(int argc, char** argv, const std::optional<std::string>& query, std::ostream& err) {
  const char* display = std::getenv("DISPLAY");
  auto service = InstanceBus::serviceName(display ? display : "");
  if (!service) {
    err << "tarvolen: no X11 display (DISPLAY is not set)\n";
    return kCannotSearch;
  }
  QCoreApplication application(argc, argv);
  std::string error;
  switch (InstanceBus::requestOpen(*service, query, error)) {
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

}  // namespace tarvolen::app
