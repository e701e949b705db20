#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvolen::linux_backend {

// One xcb connection to the X server, shared by the X11 backends. libxcb is thread-safe; the atom
// cache has its own lock.
class X11Connection {
 public:
  // The display named by `displayName` (DISPLAY when null); nothing when it cannot be opened.
  static std::shared_ptr<X11Connection> open(const char* displayName = nullptr);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }
  bool hasError() const { return xcb_connection_has_error(connection_) != 0; }

  // Interned once and cached; XCB_ATOM_NONE when the server refuses.
  xcb_atom_t atom(const std::string& name);
  // Interns several names in one round trip.
  std::vector<xcb_atom_t> atoms(const std::vector<std::string>& names);

  // A property's raw items (of 8, 16 or 32 bits) as 32-bit values; nothing when absent or of
  // another type. `type` XCB_ATOM_ANY accepts every type.
  std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t window, xcb_atom_t property,
                                                      xcb_atom_t type,
                                                      std::uint32_t maxItems = 4096);
  // A property's bytes (a string property); nothing when absent.
  std::optional<std::string> bytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

  // Whether a window manager announces itself (_NET_SUPPORTING_WM_CHECK on the root).
  bool hasWindowManager();

  // Sends a client message to the root the way EWMH asks pagers and tools to.
  void sendRootMessage(xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5]);

 private:
  X11Connection(xcb_connection_t* connection, xcb_screen_t* screen)
      : connection_(connection), screen_(screen) {}

  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  std::mutex atomsMutex_;
  std::unordered_map<std::string, xcb_atom_t> atoms_;
};

}  // namespace tarvolen::linux_backend
