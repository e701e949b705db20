#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "runtime/MainThread.h"

namespace tarvolen {

// An object whose state views observe: every write notifies the observers before the new value takes
// effect, on the main thread only.
class ObservableObject {
 public:
  using Observer = std::function<void()>;

  // Keeps the observation alive for as long as the token lives.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(std::weak_ptr<std::map<std::uint64_t, Observer>> observers, std::uint64_t id)
        : observers_(std::move(observers)), id_(id) {}
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept {
      cancel();
      observers_ = std::move(other.observers_);
      id_ = other.id_;
      other.observers_.reset();
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
      if (auto observers = observers_.lock()) observers->erase(id_);
      observers_.reset();
    }

   private:
    std::weak_ptr<std::map<std::uint64_t, Observer>> observers_;
    std::uint64_t id_ = 0;
  };

  ObservableObject() = default;
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;
  virtual ~ObservableObject() = default;

  [[nodiscard]] Subscription observe(Observer observer) {
    MainThread::check("ObservableObject::observe");
    auto id = nextId_++;
    observers_->emplace(id, std::move(observer));
    return Subscription(observers_, id);
  }

  void objectWillChange() {
    MainThread::check("observable state");
    // Copy: an observer may subscribe or unsubscribe while being told.
    auto observers = *observers_;
    for (auto& [id, observer] : observers) observer();
  }

 private:
  std::shared_ptr<std::map<std::uint64_t, Observer>> observers_ =
      std::make_shared<std::map<std::uint64_t, Observer>>();
  std::uint64_t nextId_ = 1;
};

// One observable property of an ObservableObject.
template <class T>
class Published {
 public:
  Published(ObservableObject& owner, T initial) : owner_(owner), value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const {
    MainThread::check("observable state");
    return value_;
  }
  const T& operator()() const { return get(); }

  void set(T value) {
    owner_.objectWillChange();
    value_ = std::move(value);
  }

 private:
  ObservableObject& owner_;
  T value_;
};

}  // namespace tarvolen
