#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <functional>
#include <vector>

namespace tarvolen {

// Hands every event of Qt's own xcb connection to the X11 backends, in the order added (the hot-key
// service first); the first that takes an event keeps it from Qt. Install it with
// QCoreApplication::installNativeEventFilter.
class X11NativeEventFilter final : public QAbstractNativeEventFilter {
 public:
  using Handler = std::function<bool(const xcb_generic_event_t*)>;

  void add(Handler handler) { handlers_.push_back(std::move(handler)); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::vector<Handler> handlers_;
};

}  // namespace tarvolen
