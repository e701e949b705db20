#include "app/ApplicationCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "app/FindCommand.h"
#include "app/InstanceBus.h"
#include "app/ResidentApplication.h"
#include "backends/linux/X11Connection.h"
#include "shortcuts/HotKeyCenter.h"
#include "shortcuts/ShortcutSetting.h"

namespace tarvolen::app {

namespace {

// The lock that keeps a second instance off this display when there is no session bus to hold our
// name.
std::unique_ptr<QLockFile> lockDisplay(const std::string& service) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + "/.cache";
  QDir().mkpath(folder);
  auto lock = std::make_unique<QLockFile>(folder + "/" + QString::fromStdString(service) + ".lock");
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return nullptr;
  return lock;
}

int quitPipe[2] = {-1, -1};

void requestQuit(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(quitPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so that the session closes and every grab is released
// before the process goes.
void quitOnSignals(QApplication& application) {
  if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, &application,
                   [] { QApplication::quit(); });
  struct sigaction action {};
  action.sa_handler = requestQuit;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int runApplication(int argc, char** argv, std::ostream& err) {
  const char* display = std::getenv("DISPLAY");
  auto service = InstanceBus::serviceName(display ? display : "");
  if (!service) {
    err << "tarvolen: no X11 display (DISPLAY is not set)\n";
    return kCannotSearch;
  }
  // Global keys, the overlay and the window list are X11's: never start on another platform plugin.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  application.setApplicationName("tarvolen");
  application.setQuitOnLastWindowClosed(false);

  auto x = linux_backend::X11Connection::open();
  if (!x) {
    err << "tarvolen: the X11 display " << display << " does not answer\n";
    return kCannotSearch;
  }
  std::unique_ptr<ResidentApplication> resident;
  InstanceBus bus(
      [&](std::optional<std::string> query) {
        if (resident) resident->openFromCommand(query);
      },
      [&] {
        if (resident) resident->showSettings();
      });
  std::string busError;
  std::unique_ptr<QLockFile> lock;
  switch (bus.claim(*service, busError)) {
    case InstanceBus::Claim::alreadyRunning:
      err << "tarvolen: already running on this display\n";
      return 0;
    case InstanceBus::Claim::unavailable:
      lock = lockDisplay(*service);
      if (!lock) {
        err << "tarvolen: already running on this display\n";
        return 0;
      }
      err << "tarvolen: " << busError << "; `tarvolen open` cannot reach this instance\n";
      break;
    case InstanceBus::Claim::claimed:
      break;
  }
  resident = std::make_unique<ResidentApplication>(x);
  if (!resident->accessibilityProblem().empty())
    err << "tarvolen: accessibility is unavailable (" << resident->accessibilityProblem()
        << "); searching recognised text only\n";
  if (!resident->recognitionProblem().empty())
    err << "tarvolen: " << resident->recognitionProblem() << "\n";
  const bool ownsName = lock == nullptr;
  // A relaunch lets the new instance take the display, and takes it back when it does not come.
  resident->application().setHandover({[&] {
                                         HotKeyCenter::shared().unregisterAll();
                                         if (ownsName)
                                           bus.release(*service);
                                         else
                                           lock->unlock();
                                       },
                                       [&] {
                                         std::string error;
                                         if (ownsName) {
                                           bus.claim(*service, error);
                                           bus.publish();
                                         } else {
                                           lock->tryLock(0);
                                         }
                                         ShortcutSetting::shared().registerCurrent();
                                       },
                                       [&] {
                                         // Without the bus there is no sign to wait for.
                                         return !ownsName || InstanceBus::ownedElsewhere(*service);
                                       }});
  resident->start();
  if (ownsName) bus.publish();
  quitOnSignals(application);
  const int status = application.exec();
  resident->shutdown();
  std::fflush(nullptr);
  // Background queues may still hold work that reaches the services: end without unwinding them.
  ::_exit(status);
}

}  // namespace tarvolen::app
