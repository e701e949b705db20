#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Runtime.h"

namespace tarvolen::fake {

class ManualRuntime;

class ManualClock final : public Clock {
 public:
  TimePoint now() const override { return now_; }
  // Blocking waits cost only virtual time.
  void sleep(double seconds) override {
    if (seconds > 0) now_ += seconds;
  }
  void set(TimePoint t) { now_ = t; }

 private:
  TimePoint now_ = 1000.0;
};

// A queue whose tasks run only when the test drives the runtime.
class ManualQueue final : public DispatchQueue {
 public:
  ManualQueue(ManualRuntime& runtime, std::string label) : runtime_(runtime), label_(std::move(label)) {}
  void async(Task task) override;
  void asyncAfter(double delaySeconds, Task task) override;
  const std::string& label() const override { return label_; }

 private:
  ManualRuntime& runtime_;
  std::string label_;
};

// The dispatcher of unit tests: every queue (main, serial, concurrent, global) runs its tasks on the
// test's thread, in the order they fall due, only when the test asks. Time is virtual.
class ManualRuntime final : public Runtime {
 public:
  ManualRuntime();

  DispatchQueue& mainQueue() override { return *main_; }
  std::shared_ptr<DispatchQueue> makeSerialQueue(const std::string& label,
                                                 QualityOfService qos) override;
  std::shared_ptr<DispatchQueue> makeConcurrentQueue(const std::string& label,
                                                     QualityOfService qos) override;
  DispatchQueue& globalQueue(QualityOfService qos) override;
  Clock& clock() override { return clock_; }
  ManualClock& manualClock() { return clock_; }

  // Runs every task that is due now, including those that the tasks queue for now; returns how many.
  int runUntilIdle();
  // Moves time forward by `seconds`, running each task when its time comes.
  int advance(double seconds);
  // Runs everything, moving time to each delayed task in turn, up to `limit` tasks.
  int runAll(int limit = 100000);

  // Tasks waiting, due or not; `label` narrows it to one queue.
  std::size_t pendingCount() const { return tasks_.size(); }
  std::size_t pendingCount(const std::string& label) const;
  // Time of the next waiting task, or distantFuture.
  TimePoint nextDue() const;

  void enqueue(const DispatchQueue* queue, double delaySeconds, DispatchQueue::Task task);

 private:
  struct Key {
    TimePoint due;
    std::uint64_t seq;
    bool operator<(const Key& other) const {
      return due < other.due || (due == other.due && seq < other.seq);
    }
  };
  struct Entry {
    const DispatchQueue* queue;
    DispatchQueue::Task task;
  };
  bool runNextDue();

  ManualClock clock_;
  std::shared_ptr<ManualQueue> main_;
  std::vector<std::shared_ptr<ManualQueue>> queues_;
  std::map<Key, Entry> tasks_;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace tarvolen::fake
