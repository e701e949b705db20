#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/X11Connection.h"
#include "geometry/Geometry.h"
#include "platform/ProcessID.h"
#include "platform/WindowServer.h"

namespace tarvolen::linux_backend {

// Window levels in the platform's numbering; only 0 is an ordinary application window.
inline constexpr std::int64_t kNormalWindowLevel = 0;
inline constexpr std::int64_t kFloatingWindowLevel = 3;
inline constexpr std::int64_t kDockWindowLevel = 20;
inline constexpr std::int64_t kStatusWindowLevel = 25;
inline constexpr std::int64_t kPopUpMenuWindowLevel = 101;
inline constexpr std::int64_t kDesktopWindowLevel = -2147483623;

inline constexpr const char* kCGWindowIsOnscreen = "kCGWindowIsOnscreen";

// One top-level window as the X server stacks it.
struct X11Window {
  xcb_window_t topLevel = 0;  // the root's child: the manager's frame, or the window itself
  xcb_window_t client = 0;    // the application's window
  std::optional<ProcessID> pid;
  std::int64_t layer = kNormalWindowLevel;
  std::optional<double> alpha;
  Rect frame;           // of `topLevel`, decoration included, root coordinates
  int borderWidth = 0;  // of `topLevel`, outside `frame`
  Rect clientFrame;  // of `client`, root coordinates: `frame` without the manager's decoration and
                     // without the shadow a client-side decorated window draws
  bool isOnScreen = false;
  bool isDesktop = false;
  bool isOverrideRedirect = false;
  bool operator==(const X11Window&) const = default;
};

// The window list from the X server and the EWMH window manager.
class X11WindowServer final : public WindowServer {
 public:
  // Without a connection there is no list.
  explicit X11WindowServer(std::shared_ptr<X11Connection> connection);

  std::optional<std::vector<WindowDescription>> copyWindowList(
      std::uint32_t options, std::uint32_t relativeToWindow) override;

  // Top-level windows frontmost first; nothing when the server does not answer.
  std::optional<std::vector<X11Window>> stackedWindows();

 private:
  struct Atoms;
  std::shared_ptr<X11Connection> x_;
  std::shared_ptr<const Atoms> atoms_;
  bool hasClientIds_ = false;  // X-Resource 1.2 names the process of a local client
  xcb_atom_t gtkFrameExtents_ = XCB_ATOM_NONE;  // the shadow a client draws around itself
};

}  // namespace tarvolen::linux_backend
