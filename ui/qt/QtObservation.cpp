/*
 * Merges the changes reported within one turn of the event loop into a single deferred render,
 * with isPending_ marking that one is due.
 */
#include "ui/qt/QtObservation.h"

#include <QMetaObject>

namespace tarvolen {

QtObservation::QtObservation(ObservableObject& object, QObject* view, std::function<void()> render)
    : QObject(view), render_(std::move(render)) {
  subscription_ = object.observe([this] { schedule(); });
  render_();
}

void QtObservation::schedule() {
  if (isPending_) return;
  isPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // renderNow() may have run since this call was queued; the flag is then clear and a second
        // render is skipped.
        if (isPending_) renderNow();
      },
      Qt::QueuedConnection);
}

void QtObservation::renderNow() {
  isPending_ = false;
  render_();
}

}  // namespace tarvolen
