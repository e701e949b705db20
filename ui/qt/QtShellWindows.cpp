/*
 * Opens, finds and closes windows by identifier, building each from its registered factory when no
 * live one exists.
 */
#include "ui/qt/QtShellWindows.h"

namespace tarvolen {

void QtShellWindows::add(const std::string& id, Factory make) { factories_[id] = std::move(make); }

void QtShellWindows::openWindow(const std::string& id) {
  // An unknown identifier leaves a null entry here, which window() reports as not open.
  QPointer<QWidget>& window = windows_[id];
  if (!window) {
    auto factory = factories_.find(id);
    if (factory == factories_.end()) return;
    window = factory->second().release();
    // Closing deletes the widget, which clears the QPointer, so the next opening calls the factory
    // again.
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

void QtShellWindows::dismissWindow(const std::string& id) {
  auto found = windows_.find(id);
  if (found != windows_.end() && found->second) found->second->close();
}

QWidget* QtShellWindows::window(const std::string& id) const {
  auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : found->second.data();
}

}  // namespace tarvolen
