#pragma once

#include <xcb/xcb.h>

#include "backends/linux/X11HotKeyService.h"
#include "backends/linux/X11KeyboardGrab.h"
#include "shortcuts/GrabKeyCatcher.h"

namespace tarvolen::linux_backend {

// The early key catcher on X11: it takes the keyboard over at the press of a hot key of `service`
// (or at `start`) and hands the keys caught meanwhile to the panel. The service feeds it the key
// events of their shared connection. The connection and the service outlive it.
class X11KeyCatcher final : public KeyCatcher, private X11KeyListener {
 public:
  X11KeyCatcher(xcb_connection_t* connection, X11HotKeyService& service, Runtime& runtime,
                KeyCatcherHandlers handlers);
  ~X11KeyCatcher() override;

  // Makes catchers for the search controller.
  static KeyCatcherFactory factory(xcb_connection_t* connection, X11HotKeyService& service,
                                   Runtime& runtime);

  void start() override { catcher_.start(); }
  void stop() override { catcher_.stop(); }

  const GrabKeyCatcher& policy() const { return catcher_; }

 private:
  void hotKeyPressed(const xcb_key_press_event_t& press) override {
    catcher_.shortcutPressed(press.time, press.detail);
  }
  bool handleKey(const xcb_key_press_event_t& key) override;
  bool handleWindowKey(const xcb_key_press_event_t& key) override {
    return catcher_.holdsWindowKeys() && handleKey(key);
  }
  bool handleClientMessage(const xcb_client_message_event_t& message) override {
    if (!grab_.isMarker(message)) return false;
    catcher_.markerArrived();
    return true;
  }
  void keymapChanged() override { grab_.refreshEscape(); }

  X11HotKeyService& service_;
  X11KeyboardGrab grab_;
  GrabKeyCatcher catcher_;
};

}  // namespace tarvolen::linux_backend
