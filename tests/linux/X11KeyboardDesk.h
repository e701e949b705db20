#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "backends/fake/FakeSystemLog.h"
#include "backends/linux/X11Connection.h"
#include "backends/linux/X11HotKeyService.h"
#include "backends/linux/X11KeyCatcher.h"
#include "runtime/ThreadRuntime.h"
#include "shortcuts/HotKeyCenter.h"
#include "tests/linux/X11TestWindow.h"

namespace tarvolen::testing {

// Our side (one connection, as Qt's: hot-key service, catcher, panel window), another application
// with a focused window on a connection of its own, and a typist that types through XTest.
struct X11KeyboardDesk {
  using X11Connection = linux_backend::X11Connection;
  // Modifier keys of an evdev keyboard, as Xvfb's.
  static constexpr xcb_keycode_t kControlL = 37, kAltL = 64, kShiftL = 50;

  X11KeyboardDesk() {
    X11TestWindow::Options options;
    options.frame = Rect(200, 200, 300, 200);
    options.eventMask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    otherWindow = std::make_unique<X11TestWindow>(other, options);
    options.frame = Rect(600, 200, 300, 60);
    panel = std::make_unique<X11TestWindow>(ours, options);
    waitViewable(*other, otherWindow->id());
    waitViewable(*ours, panel->id());
    focus(*other, otherWindow->id());
  }

  ~X11KeyboardDesk() {
    catcher.reset();
    center.unregisterAll();
    xcb_window_t ids[] = {panel->id(), otherWindow->id()};
    panel.reset();
    otherWindow.reset();
    // A later connection gets the same window ids; the manager must be done with ours by then,
    // or it takes a new window for the old one.
    eventually([&] {
      auto stacking = checker->cardinals(
          checker->root(), checker->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
      for (auto id : stacking.value_or(std::vector<std::uint32_t>{}))
        if (id == ids[0] || id == ids[1]) return false;
      return true;
    });
  }

  void makeCatcher() {
    catcher = std::make_unique<linux_backend::X11KeyCatcher>(
        ours->get(), service, runtime,
        KeyCatcherHandlers{[this] { return panelFocused; },
                           [this](const KeyEvent& e) { delivered.push_back(e); },
                           [this] { ++escapes; }});
  }

  static void waitViewable(X11Connection& x, xcb_window_t window) {
    eventually([&] {
      auto* reply = xcb_get_window_attributes_reply(
          x.get(), xcb_get_window_attributes(x.get(), window), nullptr);
      bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(reply);
      return viewable;
    });
  }

  // Asks the window manager to activate the window, as a pager does, so that its idea of the
  // focus stays right for the tests that follow; waits until the window has the input focus.
  static void focus(X11Connection& x, xcb_window_t window) {
    x.sendRootMessage(window, x.atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0, 0, 0});
    eventually([&] {
      auto* reply = xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr);
      bool focused = reply && reply->focus == window;
      std::free(reply);
      return focused;
    });
  }

  void focusPanel() {
    focus(*ours, panel->id());
    panelFocused = true;
  }

  // Key presses and releases through XTest, all at once.
  void type(const std::vector<std::pair<bool, xcb_keycode_t>>& keys) {
    for (auto [isPress, code] : keys)
      xcb_test_fake_input(typist->get(), isPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code,
                          XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(typist->get());
  }
  xcb_keycode_t keycode(std::uint32_t keyCode) const {
    auto codes = service.keymap().keycodesFor(keyCode);
    return codes.empty() ? 0 : codes.front();
  }
  // Control-Option-F, pressed and released.
  void pressShortcut() {
    type({{true, kControlL},
          {true, kAltL},
          {true, keycode(3)},
          {false, keycode(3)},
          {false, kAltL},
          {false, kControlL}});
  }
  void tap(std::uint32_t keyCode) { type({{true, keycode(keyCode)}, {false, keycode(keyCode)}}); }

  // Serves the main queue, feeding our connection's events to the service and keeping the key
  // events sent to the panel, until `done` holds or the time is up.
  bool runUntil(const std::function<bool()>& done, double seconds = 5) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool met = false;
    std::function<void()> tick = [&] {
      drain();
      if (done()) {
        met = true;
        loop.stop();
      } else if (std::chrono::steady_clock::now() > end) {
        loop.stop();
      } else {
        runtime.mainQueue().asyncAfter(0.002, tick);
      }
    };
    runtime.mainQueue().async(tick);
    loop.run();
    return met;
  }

  void drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(ours->get())) {
      std::uint8_t type = e->response_type & 0x7f;
      const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(e);
      if (!service.handleEvent(e) && (e->response_type & 0x80) &&
          (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) && key->event == panel->id())
        sentToPanel.push_back(*key);
      std::free(e);
    }
    while (xcb_generic_event_t* e = xcb_poll_for_event(other->get())) {
      std::uint8_t type = e->response_type & 0x7f;
      if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
        otherReceived.push_back(*reinterpret_cast<const xcb_key_press_event_t*>(e));
      std::free(e);
    }
  }

  // Whether the other application saw the key (pressed or released).
  bool otherSaw(xcb_keycode_t code) const {
    for (const auto& e : otherReceived)
      if (e.detail == code) return true;
    return false;
  }

  std::vector<xcb_keycode_t> pressesSentToPanel() const {
    std::vector<xcb_keycode_t> codes;
    for (const auto& e : sentToPanel)
      if ((e.response_type & 0x7f) == XCB_KEY_PRESS) codes.push_back(e.detail);
    return codes;
  }

  // Whether another client can take the whole keyboard now, that is, nothing of ours holds it.
  bool keyboardIsFree() {
    return eventually(
        [&] {
          auto* reply = xcb_grab_keyboard_reply(
              checker->get(),
              xcb_grab_keyboard(checker->get(), 0, checker->root(), XCB_CURRENT_TIME,
                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
              nullptr);
          bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
          std::free(reply);
          xcb_ungrab_keyboard(checker->get(), XCB_CURRENT_TIME);
          std::free(xcb_get_input_focus_reply(checker->get(), xcb_get_input_focus(checker->get()),
                                              nullptr));
          return free;
        },
        std::chrono::milliseconds(500));
  }

  ThreadRuntime runtime;
  RunLoopQueue& loop = *runtime.runLoop();
  std::shared_ptr<X11Connection> ours = X11Connection::open();
  std::shared_ptr<X11Connection> other = X11Connection::open();
  std::shared_ptr<X11Connection> typist = X11Connection::open();
  std::shared_ptr<X11Connection> checker = X11Connection::open();
  linux_backend::X11HotKeyService service{ours->get()};
  fake::FakeSystemLog log;
  HotKeyCenter center{service, runtime.mainQueue(), log};
  std::unique_ptr<X11TestWindow> otherWindow;
  std::unique_ptr<X11TestWindow> panel;
  std::unique_ptr<linux_backend::X11KeyCatcher> catcher;
  bool panelFocused = false;
  std::vector<KeyEvent> delivered;
  int escapes = 0;
  std::vector<xcb_key_press_event_t> sentToPanel;
  std::vector<xcb_key_press_event_t> otherReceived;
};

}  // namespace tarvolen::testing
