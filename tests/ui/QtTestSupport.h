#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace tarvolen::testing {

// The one application object of the widget tests, made on first use on the test thread unless
// another test made it. It is never destroyed: at exit Qt's own globals may already be gone.
inline QApplication& testApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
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
