/*
 * Turns one mouse call into two XTest requests, a pointer motion in root coordinates and a change
 * of button 1; the constructor's extension check decides whether later calls send anything.
 */
#include "backends/linux/X11MouseEvents.h"

#include <xcb/xtest.h>

#include <cmath>
#include <cstdlib>

namespace tarvolen::linux_backend {

X11MouseEvents::X11MouseEvents(std::shared_ptr<X11Connection> connection)
    : x_(std::move(connection)) {
  if (!x_) return;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(x_->get(), &xcb_test_id);
  hasXTest_ = ext && ext->present;
}

bool X11MouseEvents::post(MouseEventType type, Point location) {
  if (!hasXTest_ || x_->hasError()) return false;
  if (!std::isfinite(location.x) || !std::isfinite(location.y)) return false;
  xcb_connection_t* c = x_->get();
  // Root coordinates are the global top-left space.
  auto x = static_cast<std::int16_t>(std::lround(location.x));
  auto y = static_cast<std::int16_t>(std::lround(location.y));
  auto motion =
      xcb_test_fake_input_checked(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_->root(), x, y, 0);
  // Any type other than `leftMouseDown` sends a release.
  auto button = xcb_test_fake_input_checked(
      c, type == MouseEventType::leftMouseDown ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1,
      XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  // Both requests go out before either answer is awaited, and both cookies are checked even after
  // a failure, so that each error is freed here.
  bool ok = true;
  for (auto cookie : {motion, button}) {
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      ok = false;
      std::free(error);
    }
  }
  return ok;
}

}  // namespace tarvolen::linux_backend
