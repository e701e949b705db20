#include "backends/fake/ManualRuntime.h"

#include "runtime/MainThread.h"

namespace tarvolen::fake {

void ManualQueue::async(Task task) { runtime_.enqueue(this, 0, std::move(task)); }

void ManualQueue::asyncAfter(double delaySeconds, Task task) {
  runtime_.enqueue(this, delaySeconds, std::move(task));
}

ManualRuntime::ManualRuntime() : main_(std::make_shared<ManualQueue>(*this, "main")) {
  MainThread::adopt();
}

std::shared_ptr<DispatchQueue> ManualRuntime::makeSerialQueue(const std::string& label,
                                                              QualityOfService) {
  auto q = std::make_shared<ManualQueue>(*this, label);
  queues_.push_back(q);
  return q;
}

std::shared_ptr<DispatchQueue> ManualRuntime::makeConcurrentQueue(const std::string& label,
                                                                  QualityOfService qos) {
  return makeSerialQueue(label, qos);
}

DispatchQueue& ManualRuntime::globalQueue(QualityOfService) {
  for (auto& q : queues_)
    if (q->label() == "global") return *q;
  auto q = std::make_shared<ManualQueue>(*this, "global");
  queues_.push_back(q);
  return *q;
}

void ManualRuntime::enqueue(const DispatchQueue* queue, double delaySeconds,
                            DispatchQueue::Task task) {
  double delay = delaySeconds > 0 ? delaySeconds : 0;
  tasks_.emplace(Key{clock_.now() + delay, nextSeq_++}, Entry{queue, std::move(task)});
}

bool ManualRuntime::runNextDue() {
  if (tasks_.empty()) return false;
  auto it = tasks_.begin();
  if (it->first.due > clock_.now()) return false;
  auto task = std::move(it->second.task);
  tasks_.erase(it);
  task();
  return true;
}

int ManualRuntime::runUntilIdle() {
  int n = 0;
  while (runNextDue()) ++n;
  return n;
}

int ManualRuntime::advance(double seconds) {
  TimePoint end = clock_.now() + seconds;
  int n = runUntilIdle();
  while (!tasks_.empty() && tasks_.begin()->first.due <= end) {
    if (tasks_.begin()->first.due > clock_.now()) clock_.set(tasks_.begin()->first.due);
    n += runUntilIdle();
  }
  if (clock_.now() < end) clock_.set(end);
  return n;
}

int ManualRuntime::runAll(int limit) {
  int n = 0;
  while (!tasks_.empty() && n < limit) {
    if (tasks_.begin()->first.due > clock_.now()) clock_.set(tasks_.begin()->first.due);
    if (runNextDue()) ++n;
  }
  return n;
}

std::size_t ManualRuntime::pendingCount(const std::string& label) const {
  std::size_t n = 0;
  for (auto& [key, entry] : tasks_)
    if (entry.queue->label() == label) ++n;
  return n;
}

TimePoint ManualRuntime::nextDue() const {
  return tasks_.empty() ? distantFuture : tasks_.begin()->first.due;
}

}  // namespace tarvolen::fake
