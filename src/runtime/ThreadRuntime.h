#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Runtime.h"

namespace tarvolen {

// The cores this process may run on: fewer than the machine's when it is pinned to some; threads
// beyond those only wait for each other.
unsigned usableCores();

class SteadyClock final : public Clock {
 public:
  TimePoint now() const override;
  void sleep(double seconds) override;
};

// Runs delayed tasks on their queue when they fall due; one thread for the whole process.
class TimerThread {
 public:
  TimerThread();
  ~TimerThread();
  void schedule(TimePoint due, DispatchQueue* queue, DispatchQueue::Task task,
                std::weak_ptr<void> queueAlive);

 private:
  struct Entry {
    TimePoint due;
    std::uint64_t seq;
    DispatchQueue* queue;
    DispatchQueue::Task task;
    std::weak_ptr<void> queueAlive;
  };
  void loop();

  SteadyClock clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Entry> entries_;
  std::uint64_t nextSeq_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// The task list and timers that the thread-served queues share; subclasses decide who serves it.
class TaskListQueue : public DispatchQueue {
 public:
  TaskListQueue(std::string label, TimerThread& timers)
      : label_(std::move(label)), timers_(timers) {}

  void async(Task task) override;
  void asyncAfter(double delaySeconds, Task task) override;
  const std::string& label() const override { return label_; }

 protected:
  // Blocks until a task is there or `stop` was asked for; nothing then. With `drainFirst`, waiting
  // tasks are still handed out after the stop.
  std::optional<Task> nextTask(bool drainFirst);
  void requestStop();
  // Called after a task was queued that no waiting thread is free for.
  virtual void allServersBusy() {}

 private:
  std::string label_;
  TimerThread& timers_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::size_t waiting_ = 0;
  bool stopping_ = false;
};

// A queue served by `threads` threads: one makes it serial, several make it concurrent. With a
// larger `maxThreads` it starts another thread whenever every one is busy, up to that many, so that
// tasks that mostly wait on other processes do not wait behind each other.
class ThreadPoolQueue final : public TaskListQueue {
 public:
  ThreadPoolQueue(std::string label, unsigned threads, TimerThread& timers,
                  unsigned maxThreads = 0);
  ~ThreadPoolQueue() override;

 private:
  void allServersBusy() override;
  void startThread();

  unsigned maxThreads_;
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

// A main queue for programs without a GUI event loop: the thread that calls `run` serves it.
class RunLoopQueue final : public TaskListQueue {
 public:
  explicit RunLoopQueue(TimerThread& timers) : TaskListQueue("main", timers) {}

  // Serves tasks until `stop` is called.
  void run();
  void stop() { requestStop(); }
};

// The runtime of real programs: background queues on threads, a main queue given by the caller (the
// GUI event loop's, or a RunLoopQueue).
class ThreadRuntime final : public Runtime {
 public:
  // Without a main queue, a RunLoopQueue is made; call `runLoop()->run()` from the main thread.
  explicit ThreadRuntime(std::shared_ptr<DispatchQueue> mainQueue = nullptr);
  ~ThreadRuntime() override;

  DispatchQueue& mainQueue() override { return *main_; }
  std::shared_ptr<DispatchQueue> makeSerialQueue(const std::string& label,
                                                 QualityOfService qos) override;
  std::shared_ptr<DispatchQueue> makeConcurrentQueue(const std::string& label,
                                                     QualityOfService qos) override;
  DispatchQueue& globalQueue(QualityOfService qos) override;
  Clock& clock() override { return clock_; }

  TimerThread& timers() { return *timers_; }
  RunLoopQueue* runLoop() { return runLoop_; }

 private:
  SteadyClock clock_;
  std::unique_ptr<TimerThread> timers_;
  std::shared_ptr<DispatchQueue> main_;
  RunLoopQueue* runLoop_ = nullptr;
  std::mutex globalsMutex_;
  std::vector<std::pair<QualityOfService, std::shared_ptr<DispatchQueue>>> globals_;
};

}  // namespace tarvolen
