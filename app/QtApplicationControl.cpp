#include "app/QtApplicationControl.h"

#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <fstream>
#include <memory>
#include <ostream>

#include "backends/linux/XdgLoginItems.h"

namespace tarvolen::app {

namespace {

constexpr int kPollMs = 100;

// Gone, or a zombie nobody has reaped yet: a detached child belongs to init, which may be slow.
bool hasEnded(qint64 pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

void QtApplicationControl::addWindow(const std::string& id, Window window) {
  windows_[id] = std::move(window);
}

void QtApplicationControl::activate() {
  // A status-area application has no window of its own to bring forward: the one just asked for.
  auto found = windows_.find(lastOpened_);
  if (found != windows_.end() && found->second.show) found->second.show();
}

void QtApplicationControl::terminate() { QApplication::quit(); }

void QtApplicationControl::openWindow(const std::string& id) {
  auto found = windows_.find(id);
  if (found == windows_.end() || !found->second.show) {
    err_ << "tarvolen: this build has no " << id << " window\n";
    return;
  }
  lastOpened_ = id;
  found->second.show();
}

void QtApplicationControl::dismissWindow(const std::string& id) {
  auto found = windows_.find(id);
  if (found != windows_.end() && found->second.dismiss) found->second.dismiss();
}

void QtApplicationControl::fail(const std::string& reason,
                                const std::function<void(std::optional<std::string>)>& completion) {
  relaunching_ = false;
  if (handover_.reclaim) handover_.reclaim();
  err_ << "tarvolen: the new instance did not start (" << reason << "); this one keeps running\n";
  completion(reason);
}

void QtApplicationControl::openNewInstance(
    std::function<void(std::optional<std::string>)> completion) {
  if (relaunching_) return;  // a second press while the first is under way
  relaunching_ = true;
  const QString program = QString::fromStdString(
      program_.empty() ? linux_backend::XdgLoginItems::ownExecutable().string() : program_);
  // The new instance refuses to start beside one that holds the display.
  if (handover_.release) handover_.release();
  qint64 pid = 0;
  if (program.isEmpty() || !QProcess::startDetached(program, {}, QString(), &pid)) {
    fail("cannot run " + program.toStdString(), completion);
    return;
  }
  auto* timer = new QTimer(QApplication::instance());
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, timer, [this, timer, clock, pid, completion] {
    if (!handover_.taken || handover_.taken()) {
      timer->deleteLater();
      relaunching_ = false;
      completion(std::nullopt);
      return;
    }
    const bool ended = hasEnded(pid);
    if (!ended && clock->elapsed() < kStartTimeoutMs) return;
    timer->deleteLater();
    // One that comes up late would find this one still holding the display.
    if (!ended) ::kill(static_cast<pid_t>(pid), SIGTERM);
    fail(ended ? "it ended at once" : "it gave no sign within 10 s", completion);
  });
  timer->start(kPollMs);
}

}  // namespace tarvolen::app
