/*
 * Remembers one thread's id in an atomic, so that any thread can compare itself with it.
 */
#include "runtime/MainThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tarvolen {

namespace {
// Starts as the thread that initialises this file's statics; `adopt` replaces it.
std::atomic<std::thread::id> mainThreadId{std::this_thread::get_id()};
}

void MainThread::adopt() { mainThreadId.store(std::this_thread::get_id()); }

bool MainThread::isCurrent() { return mainThreadId.load() == std::this_thread::get_id(); }

void MainThread::check(const char* what) {
  if (isCurrent()) return;
  std::fprintf(stderr, "Tarvolen: %s used off the main thread\n", what);
  std::abort();
}

}  // namespace tarvolen
