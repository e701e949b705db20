/*
 * Runs the program's queues on real threads. A task enters a queue's list through `async`, and a
 * serving thread takes it out through `nextTask` and runs it with no queue lock held. Delayed
 * tasks first wait in the one timer thread, which passes them to `async` when they fall due. Pool
 * queues finish their list before they end, while the run loop returns at a stop and leaves the
 * rest queued. The queues refer to the timer thread, so it has to outlive them.
 */
#include "runtime/ThreadRuntime.h"

#include <algorithm>
#include <chrono>

#ifdef __linux__
#include <sched.h>
#endif

#include "runtime/MainThread.h"

namespace tarvolen {

namespace {

// Enough for one walk per application on screen.
constexpr unsigned kMaxConcurrentThreads = 64;

}  // namespace

unsigned usableCores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  // A process pinned to 3 of 8 cores gets 3. The fallback may report 0 for unknown, hence the
  // minimum of 1 below.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

TimePoint SteadyClock::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The thread is the last member declared, so the mutex, the entries and the flag exist before
// `loop` touches them.
TimerThread::TimerThread() : thread_([this] { loop(); }) {}

TimerThread::~TimerThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TimerThread::schedule(TimePoint due, DispatchQueue* queue, DispatchQueue::Task task,
                           std::weak_ptr<void> queueAlive) {
  {
    std::lock_guard lock(mutex_);
    entries_.push_back({due, nextSeq_++, queue, std::move(task), std::move(queueAlive)});
  }
  wake_.notify_all();
}

void TimerThread::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (entries_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // Equal due times go by sequence number, so timers due together are queued in the order they
    // were scheduled.
    auto next = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
      return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    double wait = next->due - clock_.now();
    if (wait > 0) {
      // Waiting releases the mutex, so an earlier timer may have arrived or the vector may have
      // moved; the loop searches again instead of keeping `next`.
      wake_.wait_for(lock, std::chrono::duration<double>(wait));
      continue;
    }
    Entry entry = std::move(*next);
    entries_.erase(next);
    // `async` runs unlocked so that other threads can schedule meanwhile.
    lock.unlock();
    // A queue that is gone takes its pending timers with it.
    if (auto alive = entry.queueAlive.lock()) entry.queue->async(std::move(entry.task));
    lock.lock();
  }
}

void TaskListQueue::async(Task task) {
  bool busy = false;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // A woken thread counts as waiting until it takes its task, so both numbers still include it:
    // with 2 threads waiting, the third queued task is the first to find none free.
    busy = tasks_.size() > waiting_ && !stopping_;
  }
  wake_.notify_one();
  if (busy) allServersBusy();
}

// Even a delay of zero passes through the timer thread, so the task never runs inside this call.
void TaskListQueue::asyncAfter(double delaySeconds, Task task) {
  SteadyClock clock;
  timers_.schedule(clock.now() + delaySeconds, this, std::move(task), alive_);
}

std::optional<DispatchQueue::Task> TaskListQueue::nextTask(bool drainFirst) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
  --waiting_;
  if (stopping_ && (!drainFirst || tasks_.empty())) {
    // Clearing the flag uses up the stop, so a later `run` serves the tasks left in the list.
    if (!drainFirst) stopping_ = false;
    return std::nullopt;
  }
  Task task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

void TaskListQueue::requestStop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

ThreadPoolQueue::ThreadPoolQueue(std::string label, unsigned threads, TimerThread& timers,
                                 unsigned maxThreads)
    : TaskListQueue(std::move(label), timers) {
  threads = std::max(1u, threads);
  maxThreads_ = std::max(threads, maxThreads);
  std::lock_guard lock(threadsMutex_);
  for (unsigned i = 0; i < threads; ++i) startThread();
}

ThreadPoolQueue::~ThreadPoolQueue() {
  requestStop();
  std::lock_guard lock(threadsMutex_);
  for (auto& t : threads_) t.join();
}

// The caller holds `threadsMutex_`, which guards the vector.
void ThreadPoolQueue::startThread() {
  threads_.emplace_back([this] {
    // Pending work still runs at shutdown so that nothing waits forever on a group.
    while (auto task = nextTask(true)) (*task)();
  });
}

void ThreadPoolQueue::allServersBusy() {
  std::lock_guard lock(threadsMutex_);
  // Checked under the lock, so simultaneous callers cannot exceed the limit. Added threads stay
  // until the queue is destroyed.
  if (threads_.size() < maxThreads_) startThread();
}

void RunLoopQueue::run() {
  MainThread::check("RunLoopQueue::run");
  while (auto task = nextTask(false)) (*task)();
}

ThreadRuntime::ThreadRuntime(std::shared_ptr<DispatchQueue> mainQueue)
    : timers_(std::make_unique<TimerThread>()) {
  MainThread::adopt();
  if (mainQueue) {
    main_ = std::move(mainQueue);
  } else {
    auto loop = std::make_shared<RunLoopQueue>(*timers_);
    runLoop_ = loop.get();
    main_ = std::move(loop);
  }
}

ThreadRuntime::~ThreadRuntime() {
  // Dropping the global pools joins their threads after the pending tasks have run, while the main
  // queue those tasks may post to still exists.
  globals_.clear();
  main_.reset();
}

std::shared_ptr<DispatchQueue> ThreadRuntime::makeSerialQueue(const std::string& label,
                                                              QualityOfService) {
  return std::make_shared<ThreadPoolQueue>(label, 1, *timers_);
}

std::shared_ptr<DispatchQueue> ThreadRuntime::makeConcurrentQueue(const std::string& label,
                                                                  QualityOfService) {
  unsigned n = std::max(2u, usableCores());
  // Its tasks (accessibility walks) mostly wait on other processes.
  return std::make_shared<ThreadPoolQueue>(label, n, *timers_, kMaxConcurrentThreads);
}

// Makes each priority's pool on first request. Growing the vector moves only the pointers, so
// references returned earlier stay valid.
DispatchQueue& ThreadRuntime::globalQueue(QualityOfService qos) {
  std::lock_guard lock(globalsMutex_);
  for (auto& [q, queue] : globals_)
    if (q == qos) return *queue;
  unsigned n = std::max(2u, usableCores());
  globals_.emplace_back(qos, std::make_shared<ThreadPoolQueue>("Tarvolen.global", n, *timers_));
  return *globals_.back().second;
}

}  // namespace tarvolen
