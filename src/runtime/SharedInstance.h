#pragma once

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <typeinfo>

namespace tarvolen {

// The one instance of a process-wide service (`T::shared()`). The application configures each
// service exactly once, with a recipe; the instance is made from it on first use and kept until the
// process ends, since background work may still reach it at exit. Using a service before it is
// configured, or configuring it a second time, is a wiring mistake that stops the process: a
// second set of dependencies that silently won or silently lost would hide it. Safe from any
// thread.
template <class T>
class SharedInstance {
 public:
  using Recipe = std::function<T*()>;

  static void configure(Recipe recipe) {
    Slot& slot = storage();
    std::lock_guard guard(slot.lock);
    if (slot.recipe || slot.instance) stop("configureShared() called twice");
    slot.recipe = std::move(recipe);
  }

  // `make` serves a service that needs no configuration.
  static T& get(const Recipe& make = nullptr) {
    Slot& slot = storage();
    std::lock_guard guard(slot.lock);
    if (!slot.instance) {
      if (!slot.recipe && !make) stop("shared() used before configureShared()");
      slot.instance = slot.recipe ? slot.recipe() : make();
      slot.recipe = nullptr;
    }
    return *slot.instance;
  }

 private:
  struct Slot {
    std::mutex lock;
    Recipe recipe;
    T* instance = nullptr;
  };

  static Slot& storage() {
    static auto* slot = new Slot;  // never destroyed, like the instance
    return *slot;
  }

  [[noreturn]] static void stop(const char* what) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::fprintf(stderr, "Tarvolen: %s::%s\n", status == 0 && name ? name : typeid(T).name(), what);
    std::abort();
  }
};

}  // namespace tarvolen
