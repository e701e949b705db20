#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/linux/X11Connection.h"
#include "geometry/Geometry.h"
#include "platform/ProcessID.h"

namespace tarvolen::testing {

// Polls `done` until it holds or the deadline passes; integration tests wait for the X server and
// the window manager this way.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A plain top-level window made through xcb, with the properties that classify it; destroyed with
// the object.
class X11TestWindow {
 public:
  struct Options {
    Rect frame{100, 100, 300, 200};
    std::optional<ProcessID> pid;
    bool overrideRedirect = false;
    std::vector<std::string> states;  // _NET_WM_STATE atoms, set before mapping
    std::string type;                 // a _NET_WM_WINDOW_TYPE atom, empty for none
    std::optional<std::uint32_t> opacity;
    std::uint32_t color = 0xffffff;  // 0xRRGGBB background
    std::uint32_t eventMask = XCB_EVENT_MASK_EXPOSURE;
  };

  X11TestWindow(std::shared_ptr<linux_backend::X11Connection> x, const Options& options)
      : x_(std::move(x)), id_(xcb_generate_id(x_->get())) {
    xcb_connection_t* c = x_->get();
    std::uint32_t values[] = {options.color, options.overrideRedirect ? 1u : 0u, options.eventMask};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, x_->root(),
                      static_cast<std::int16_t>(options.frame.origin.x),
                      static_cast<std::int16_t>(options.frame.origin.y),
                      static_cast<std::uint16_t>(options.frame.size.width),
                      static_cast<std::uint16_t>(options.frame.size.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, x_->screen()->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    if (options.pid) {
      std::uint32_t pid = static_cast<std::uint32_t>(*options.pid);
      change(x_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {pid});
    }
    if (!options.states.empty()) {
      std::vector<std::uint32_t> atoms;
      for (const auto& s : options.states) atoms.push_back(x_->atom(s));
      change(x_->atom("_NET_WM_STATE"), XCB_ATOM_ATOM, atoms);
    }
    if (!options.type.empty())
      change(x_->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, {x_->atom(options.type)});
    if (options.opacity)
      change(x_->atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, {*options.opacity});
    // A fixed position, so that the manager keeps the place asked for.
    std::uint32_t hints[18] = {};
    hints[0] = 1 | 4;  // USPosition | PPosition
    change(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
           std::vector<std::uint32_t>(hints, hints + 18));
    xcb_map_window(c, id_);
    xcb_flush(c);
  }
  ~X11TestWindow() {
    xcb_destroy_window(x_->get(), id_);
    xcb_flush(x_->get());
  }
  X11TestWindow(const X11TestWindow&) = delete;
  X11TestWindow& operator=(const X11TestWindow&) = delete;

  xcb_window_t id() const { return id_; }

  // Asks the manager to minimise the window, as a taskbar would.
  void minimise() {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id_;
    event.type = x_->atom("WM_CHANGE_STATE");
    event.data.data32[0] = 3;  // IconicState
    xcb_send_event(x_->get(), 0, x_->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(x_->get());
  }

 private:
  void change(xcb_atom_t property, xcb_atom_t type, const std::vector<std::uint32_t>& values) {
    xcb_change_property(x_->get(), XCB_PROP_MODE_REPLACE, id_, property, type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
  }

  std::shared_ptr<linux_backend::X11Connection> x_;
  xcb_window_t id_;
};

}  // namespace tarvolen::testing
