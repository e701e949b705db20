#pragma once

#include <QObject>
#include <functional>

#include "runtime/Observable.h"

namespace tarvolen {

// Re-renders a view after changes of an observable object, once per turn of the event loop.
// Observers hear of a change before it takes effect, so the view reads the state afterwards.
class QtObservation final : public QObject {
 public:
  // `render` runs on the main thread while `view` lives; it is also run once now.
  QtObservation(ObservableObject& object, QObject* view, std::function<void()> render);

  // Renders now and cancels a pending render.
  void renderNow();

 private:
  void schedule();

  std::function<void()> render_;
  ObservableObject::Subscription subscription_;
  bool isPending_ = false;
};

}  // namespace tarvolen
