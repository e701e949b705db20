#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tarvolen {

// The application's windows by identifier ("settings", "onboarding"), each made when first opened.
// One window per identifier: opening it again brings it forward. A closed window is destroyed, so
// the first-run window's permission polling ends with it and a new one starts afresh.
class QtShellWindows {
 public:
  using Factory = std::function<std::unique_ptr<QWidget>()>;

  void add(const std::string& id, Factory make);
  // Shows the window, above the others and with the keyboard focus.
  void openWindow(const std::string& id);
  void dismissWindow(const std::string& id);
  // Null while the window is not open.
  QWidget* window(const std::string& id) const;

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, QPointer<QWidget>> windows_;
};

}  // namespace tarvolen
