#include "ui/qt/QtMainQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace tarvolen {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// Whole milliseconds, rounded up so that a task never runs before it is due.
std::chrono::milliseconds remainingUntil(SteadyTime due) {
  auto left = due - std::chrono::steady_clock::now();
  if (left <= left.zero()) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(left);
}

void startTimer(QObject* context, SteadyTime due, DispatchQueue::Task task) {
  QTimer::singleShot(remainingUntil(due), Qt::PreciseTimer, context, std::move(task));
}

}  // namespace

QtMainQueue::QtMainQueue(std::string label)
    : label_(std::move(label)), context_(std::make_unique<QObject>()) {}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::async(Task task) {
  QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

void QtMainQueue::asyncAfter(double delaySeconds, Task task) {
  // QTimer counts in int milliseconds: about 24 days at most.
  constexpr double longest = 2'000'000;
  double seconds = delaySeconds > 0 ? std::min(delaySeconds, longest) : 0;
  auto due = std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::duration<double>(seconds));
  QObject* context = context_.get();
  if (QThread::currentThread() == context->thread()) {
    startTimer(context, due, std::move(task));
    return;
  }
  // A timer belongs to the thread that starts it: start it on the main thread, for the time left.
  async([context, due, task = std::move(task)]() mutable {
    startTimer(context, due, std::move(task));
  });
}

}  // namespace tarvolen
