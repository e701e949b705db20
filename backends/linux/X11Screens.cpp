/*
 * Builds the monitor list from RandR, or from the root's size when that yields nothing, and gives
 * each monitor a work area from the window manager's root properties. `monitors` queries the
 * server anew on each call and keeps root coordinates; `screens` converts its result to
 * bottom-left coordinates and relies on its order.
 */
#include "backends/linux/X11Screens.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>

namespace tarvolen::linux_backend {

namespace {

// The root's own number stands for the one display of a server without RandR monitors.
constexpr DisplayID kWholeRootDisplay = 1;

}  // namespace

X11Screens::X11Screens(std::shared_ptr<X11Connection> connection, double backingScale)
    : x_(std::move(connection)), backingScale_(backingScale) {}

std::vector<X11Monitor> X11Screens::monitors() {
  std::vector<X11Monitor> result;
  if (!x_ || x_->hasError()) return result;
  xcb_connection_t* c = x_->get();
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
  if (ext && ext->present) {
    auto* version = xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    // The monitor requests used below arrived with RandR 1.5.
    bool hasMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
    std::free(version);
    if (hasMonitors) {
      auto* reply =
          xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x_->root(), 1), nullptr);
      if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
             xcb_randr_monitor_info_next(&it)) {
          const xcb_randr_monitor_info_t* info = it.data;
          if (info->width == 0 || info->height == 0) continue;
          X11Monitor monitor;
          // The connector's output number stays while the display stays connected.
          const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(info);
          // A monitor without outputs is identified by its name atom instead.
          monitor.displayID =
              xcb_randr_monitor_info_outputs_length(info) > 0 ? outputs[0] : info->name;
          monitor.frame = Rect(info->x, info->y, info->width, info->height);
          // The primary goes to the front because `screens` measures all heights from the first
          // entry.
          if (info->primary)
            result.insert(result.begin(), monitor);
          else
            result.push_back(monitor);
        }
        std::free(reply);
      }
    }
  }
  if (result.empty()) {
    const xcb_screen_t* s = x_->screen();
    result.push_back({kWholeRootDisplay, Rect(0, 0, s->width_in_pixels, s->height_in_pixels), {}});
  }

  // _NET_WORKAREA holds one rectangle per desktop; the current desktop's applies.
  std::optional<Rect> workArea;
  if (auto area = x_->cardinals(x_->root(), x_->atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL)) {
    std::size_t desktop = 0;
    if (auto current =
            x_->cardinals(x_->root(), x_->atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
        current && !current->empty())
      desktop = (*current)[0];
    // With eight values and current desktop 1, values 4 to 7 apply. When the list is too short for
    // the current desktop, the first rectangle is used; with fewer than four values there is no
    // work area.
    if (area->size() < 4 * (desktop + 1)) desktop = 0;
    if (area->size() >= 4 * (desktop + 1)) {
      const auto* r = area->data() + 4 * desktop;
      // Cardinals arrive unsigned; the cast restores a negative origin.
      workArea = Rect(static_cast<std::int32_t>(r[0]), static_cast<std::int32_t>(r[1]), r[2], r[3]);
    }
  }
  for (auto& monitor : result) {
    // The rectangle can span several monitors, so each keeps only its own share, or its full frame
    // when the intersection is null.
    Rect visible = workArea ? monitor.frame.intersection(*workArea) : monitor.frame;
    monitor.workArea = visible.isNull() ? monitor.frame : visible;
  }
  return result;
}

std::vector<ScreenDescription> X11Screens::screens() {
  std::vector<ScreenDescription> result;
  auto list = monitors();
  // `monitors` returns nothing without a working connection, and `front` below needs an entry.
  if (list.empty()) return result;
  // The bottom-left space is measured from the bottom of the first display.
  const double height = list.front().frame.height();
  for (const auto& monitor : list) {
    result.push_back({monitor.displayID, flipToBottomLeft(monitor.frame, height),
                      flipToBottomLeft(monitor.workArea, height), backingScale_});
  }
  return result;
}

}  // namespace tarvolen::linux_backend
