#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace tarvolen::testing {

// The one application object of the widget tests, made on first use on the test thread.
inline QApplication& testApplication() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: at exit Qt's own statics may already be gone, and deleting the input devices
  // then crashes.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Serves the event loop until `done` holds or five seconds have passed; returns `done()`.
inline bool processEventsUntil(const std::function<bool()>& done) {
  testApplication();
  QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  return done();
}

}  // namespace tarvolen::testing
