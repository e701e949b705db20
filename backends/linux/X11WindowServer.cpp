/*
 * Builds a front-to-back list of the X screen's top-level windows and turns it into window
 * dictionaries. stackedWindows takes the root's children as the stacking order, pairs each with
 * the application window inside it, then fills in geometry, process, opacity and layer;
 * copyWindowList filters that result and writes the dictionaries. Geometry and the final property
 * reads are sent as batches before their replies are awaited, which saves round trips. Replies are
 * matched to windows by index alone, so a list must not change between sending and reading.
 */
#include "backends/linux/X11WindowServer.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unordered_map>

namespace tarvolen::linux_backend {

namespace {

// WM_STATE's iconic state: the window is minimised.
constexpr std::uint32_t kIconicState = 3;

// Owns one malloc'd xcb reply and frees it on scope exit, so the early returns and continues below
// need no cleanup. Copying is disabled because two owners would free the same block twice. A null
// reply is allowed, but operator bool must be checked before operator-> is used.
template <class Reply>
struct Freed {
  Reply* reply;
  explicit Freed(Reply* r) : reply(r) {}
  ~Freed() { std::free(reply); }
  Freed(const Freed&) = delete;
  Freed& operator=(const Freed&) = delete;
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

// Waits for one property reply and copies it out as 32-bit values. A failed request, an absent
// property, another format or a type mismatch (the server then sends no value bytes) all give an
// empty vector. The value length is in bytes: 8 bytes make 2 values.
std::vector<std::uint32_t> values32(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  Freed reply(xcb_get_property_reply(c, cookie, nullptr));
  std::vector<std::uint32_t> values;
  if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) return values;
  int count = xcb_get_property_value_length(reply.reply) / 4;
  if (count <= 0) return values;
  values.resize(count);
  std::memcpy(values.data(), xcb_get_property_value(reply.reply), count * 4);
  return values;
}

// Only sends; values32 collects the answer. The length counts 32-bit units, so the default reads
// at most 64 values and silently cuts off the rest.
xcb_get_property_cookie_t request(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                  xcb_atom_t type, std::uint32_t length = 64) {
  return xcb_get_property(c, 0, w, property, type, 0, length);
}

// The kernel keeps at most 15 characters of a name in comm. A process that has already ended
// leaves the stream unopened and the name empty.
std::string processName(ProcessID pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

bool contains(const std::vector<std::uint32_t>& values, xcb_atom_t atom) {
  return atom != XCB_ATOM_NONE && std::find(values.begin(), values.end(), atom) != values.end();
}

}  // namespace

struct X11WindowServer::Atoms {
  xcb_atom_t clientListStacking, wmState, netWmPid, windowType, state, opacity, stateHidden,
      stateAbove, typeDesktop, typeDock, typeNotification, typeMenu, typeDropdown, typePopup,
      typeTooltip, typeCombo, typeDnd;
  explicit Atoms(X11Connection& x) {
    auto a = x.atoms({"_NET_CLIENT_LIST_STACKING", "WM_STATE", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
                      "_NET_WM_STATE", "_NET_WM_WINDOW_OPACITY", "_NET_WM_STATE_HIDDEN",
                      "_NET_WM_STATE_ABOVE", "_NET_WM_WINDOW_TYPE_DESKTOP",
                      "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                      "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                      "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
                      "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND"});
    // Paired with the names above by position: a[0] goes to clientListStacking, a[16] to typeDnd.
    // A new name needs its field at the same place here, since the loop runs to the size of a, not
    // of this array.
    xcb_atom_t* fields[] = {&clientListStacking,
                            &wmState,
                            &netWmPid,
                            &windowType,
                            &state,
                            &opacity,
                            &stateHidden,
                            &stateAbove,
                            &typeDesktop,
                            &typeDock,
                            &typeNotification,
                            &typeMenu,
                            &typeDropdown,
                            &typePopup,
                            &typeTooltip,
                            &typeCombo,
                            &typeDnd};
    for (std::size_t i = 0; i < a.size(); ++i) *fields[i] = a[i];
  }
};

// x_ is declared before atoms_ in the class, so it is already set when the atoms are looked up.
// With a null connection atoms_ stays null, and stackedWindows returns before touching it.
X11WindowServer::X11WindowServer(std::shared_ptr<X11Connection> connection)
    : x_(std::move(connection)), atoms_(x_ ? std::make_shared<Atoms>(*x_) : nullptr) {
  if (!x_) return;
  gtkFrameExtents_ = x_->atoms({"_GTK_FRAME_EXTENTS"}).front();
  xcb_connection_t* c = x_->get();
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_res_id);
  if (ext && ext->present) {
    // Asking for client ids came with X-Resource 1.2, so 1.1 leaves the flag off while 1.2 and 2.0
    // turn it on.
    Freed version(xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
    hasClientIds_ = version && (version->server_major > 1 ||
                                (version->server_major == 1 && version->server_minor >= 2));
  }
}

std::optional<std::vector<X11Window>> X11WindowServer::stackedWindows() {
  if (!x_ || x_->hasError()) return std::nullopt;
  xcb_connection_t* c = x_->get();
  const Atoms& at = *atoms_;
  const xcb_window_t root = x_->root();

  Freed tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t* childrenData = xcb_query_tree_children(tree.reply);
  std::vector<xcb_window_t> topLevels(childrenData,
                                      childrenData + xcb_query_tree_children_length(tree.reply));

  std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
  std::vector<xcb_get_geometry_cookie_t> geometryCookies;
  for (xcb_window_t w : topLevels) {
    attributeCookies.push_back(xcb_get_window_attributes(c, w));
    geometryCookies.push_back(xcb_get_geometry(c, w));
  }

  // The client of each top level: under a manager the stacking list names the clients and each is
  // reached from its frame by walking up; without one a top level is its own client unless a child
  // carries WM_STATE.
  std::unordered_map<xcb_window_t, xcb_window_t> clientOf;
  const bool managed = x_->hasWindowManager();
  if (managed) {
    auto clients = values32(c, request(c, root, at.clientListStacking, XCB_ATOM_WINDOW, 65536));
    std::vector<xcb_window_t> current(clients.begin(), clients.end());
    std::vector<bool> done(current.size(), false);
    // Frames nest only a few levels deep; each round asks for all parents at once.
    for (int depth = 0; depth < 8; ++depth) {
      // Take client C inside frame F on the root: the first round finds parent F and moves
      // current[i] to F, the second finds the root and stores C under F. A client that has not
      // reached the root after eight rounds gets no entry.
      std::vector<std::pair<std::size_t, xcb_query_tree_cookie_t>> asks;
      for (std::size_t i = 0; i < current.size(); ++i)
        if (!done[i]) asks.emplace_back(i, xcb_query_tree(c, current[i]));
      if (asks.empty()) break;
      for (auto& [i, cookie] : asks) {
        Freed up(xcb_query_tree_reply(c, cookie, nullptr));
        if (!up) {
          done[i] = true;
          continue;
        }
        if (up->parent == root || up->parent == XCB_WINDOW_NONE) {
          // emplace keeps the first client that reaches a top level, so a frame holding several
          // clients is represented by one of them.
          clientOf.emplace(current[i], clients[i]);
          done[i] = true;
        } else {
          current[i] = up->parent;
        }
      }
    }
  }

  std::vector<X11Window> windows;
  std::vector<xcb_get_property_cookie_t> pidCookies, typeCookies, stateCookies, wmStateCookies,
      clientOpacityCookies, frameOpacityCookies;
  for (std::size_t i = 0; i < topLevels.size(); ++i) {
    // Both replies are taken before any check, so neither stays queued in the connection when a
    // window is skipped. A window destroyed since the tree was read drops out here, as does an
    // input-only one, which never shows anything.
    Freed attributes(xcb_get_window_attributes_reply(c, attributeCookies[i], nullptr));
    Freed geometry(xcb_get_geometry_reply(c, geometryCookies[i], nullptr));
    if (!attributes || !geometry || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
    X11Window window;
    window.topLevel = topLevels[i];
    window.isOverrideRedirect = attributes->override_redirect;
    window.isOnScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    // Root coordinates of the inside of the border, as xwininfo reports a frame.
    window.frame = Rect(geometry->x + geometry->border_width, geometry->y + geometry->border_width,
                        geometry->width, geometry->height);
    window.borderWidth = geometry->border_width;
    // Managers park their helper windows outside the root.
    const xcb_screen_t* screen = x_->screen();
    // A mapped window can still lie wholly off the screen, say 10 by 10 at (-100, -100). It stays
    // in the list but counts as not on screen.
    if (!window.frame.intersects(Rect(0, 0, screen->width_in_pixels, screen->height_in_pixels)))
      window.isOnScreen = false;
    auto found = clientOf.find(topLevels[i]);
    if (found != clientOf.end()) {
      window.client = found->second;
    } else if (managed && !window.isOverrideRedirect) {
      continue;  // the manager's own windows
    } else {
      window.client = topLevels[i];
    }
    windows.push_back(window);
  }

  // Without a manager, a client may sit below a frame-like parent: descend to the WM_STATE child.
  if (!managed) {
    for (auto& window : windows) {
      if (window.isOverrideRedirect) continue;
      if (!values32(c, request(c, window.client, at.wmState, at.wmState)).empty()) continue;
      Freed sub(xcb_query_tree_reply(c, xcb_query_tree(c, window.client), nullptr));
      if (!sub) continue;
      const xcb_window_t* kids = xcb_query_tree_children(sub.reply);
      // Looks only at direct children, in the server's bottom-to-top order, and takes the first
      // with WM_STATE. If none has it, the top level remains the client.
      for (int k = 0; k < xcb_query_tree_children_length(sub.reply); ++k) {
        if (!values32(c, request(c, kids[k], at.wmState, at.wmState)).empty()) {
          window.client = kids[k];
          break;
        }
      }
    }
  }

  // Where the client lies inside its frame: toolkits that report only their client area are
  // compared with this.
  std::vector<xcb_translate_coordinates_cookie_t> originCookies;
  std::vector<xcb_get_geometry_cookie_t> clientGeometryCookies;
  for (auto& window : windows) {
    // Geometry gives x and y relative to the parent, which may be a frame, so the position comes
    // from translating the client's own (0, 0) to root coordinates. Only width and height are used
    // from the geometry.
    originCookies.push_back(xcb_translate_coordinates(c, window.client, root, 0, 0));
    clientGeometryCookies.push_back(xcb_get_geometry(c, window.client));
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    Freed origin(xcb_translate_coordinates_reply(c, originCookies[i], nullptr));
    Freed geometry(xcb_get_geometry_reply(c, clientGeometryCookies[i], nullptr));
    windows[i].clientFrame =
        origin && geometry ? Rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                           : windows[i].frame;
  }

  for (auto& window : windows) {
    // Six property reads per window, one vector each, indexed like windows. The lengths are in
    // 32-bit units: one for a pid or an opacity, two for WM_STATE, whose first value is the state.
    pidCookies.push_back(request(c, window.client, at.netWmPid, XCB_ATOM_CARDINAL, 1));
    typeCookies.push_back(request(c, window.client, at.windowType, XCB_ATOM_ATOM));
    stateCookies.push_back(request(c, window.client, at.state, XCB_ATOM_ATOM));
    wmStateCookies.push_back(request(c, window.client, at.wmState, at.wmState, 2));
    clientOpacityCookies.push_back(request(c, window.client, at.opacity, XCB_ATOM_CARDINAL, 1));
    frameOpacityCookies.push_back(request(c, window.topLevel, at.opacity, XCB_ATOM_CARDINAL, 1));
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    X11Window& window = windows[i];
    auto pid = values32(c, pidCookies[i]);
    // Applications set this property themselves, so 0 and anything above the largest signed 32-bit
    // number are ignored, which leaves the window to the X-Resource lookup below.
    if (!pid.empty() && pid[0] > 0 && pid[0] <= 0x7fffffff)
      window.pid = static_cast<ProcessID>(pid[0]);
    auto types = values32(c, typeCookies[i]);
    auto states = values32(c, stateCookies[i]);
    auto wmState = values32(c, wmStateCookies[i]);
    auto clientOpacity = values32(c, clientOpacityCookies[i]);
    auto frameOpacity = values32(c, frameOpacityCookies[i]);
    auto& opacity = clientOpacity.empty() ? frameOpacity : clientOpacity;
    // Opacity spans the full 32-bit range: 4294967295 gives 1.0, 2147483647 about 0.5. Without the
    // property alpha stays empty, which copyWindowList reports as 1.0.
    if (!opacity.empty()) window.alpha = opacity[0] / 4294967295.0;

    // Being mapped is not enough, since a manager may keep a minimised window mapped; either sign
    // of it clears the flag.
    if (contains(states, at.stateHidden) || (!wmState.empty() && wmState[0] == kIconicState))
      window.isOnScreen = false;
    window.isDesktop = contains(types, at.typeDesktop);
    // The first match decides, so the order matters: an override-redirect notification gets 25
    // rather than the 101 of menus, and a dock that also asks to stay above remains at 20. A
    // window matching nothing keeps level 0.
    if (window.isDesktop) {
      window.layer = kDesktopWindowLevel;
    } else if (contains(types, at.typeDock)) {
      window.layer = kDockWindowLevel;
    } else if (contains(types, at.typeNotification)) {
      window.layer = kStatusWindowLevel;
    } else if (window.isOverrideRedirect || contains(types, at.typeMenu) ||
               contains(types, at.typeDropdown) || contains(types, at.typePopup) ||
               contains(types, at.typeTooltip) || contains(types, at.typeCombo) ||
               contains(types, at.typeDnd)) {
      window.layer = kPopUpMenuWindowLevel;
    } else if (contains(states, at.stateAbove)) {
      window.layer = kFloatingWindowLevel;
    }
  }
  // A window that does not name its process: the server knows the local client behind it.
  if (hasClientIds_) {
    std::vector<std::pair<std::size_t, xcb_res_query_client_ids_cookie_t>> asks;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      if (windows[i].pid) continue;
      // Any resource id stands for the client that owns it, so the window's id is enough to ask
      // for the process.
      xcb_res_client_id_spec_t spec{windows[i].client, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
      asks.emplace_back(i, xcb_res_query_client_ids(c, 1, &spec));
    }
    for (auto& [i, cookie] : asks) {
      Freed reply(xcb_res_query_client_ids_reply(c, cookie, nullptr));
      if (!reply) continue;
      for (auto it = xcb_res_query_client_ids_ids_iterator(reply.reply); it.rem;
           xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) ||
            xcb_res_client_id_value_value_length(it.data) < 1)
          continue;
        std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
        if (pid > 0 && pid <= 0x7fffffff) windows[i].pid = static_cast<ProcessID>(pid);
        break;
      }
    }
  }

  // The server stacks bottom to top; the order it reports matches _NET_CLIENT_LIST_STACKING for
  // managed windows and also places the unmanaged ones (overlays, menus) among them.
  std::reverse(windows.begin(), windows.end());
  return windows;
}

std::optional<std::vector<WindowDescription>> X11WindowServer::copyWindowList(
    std::uint32_t options, std::uint32_t /*relativeToWindow: lists are always whole*/) {
  auto windows = stackedWindows();
  if (!windows) return std::nullopt;
  const bool onScreenOnly = options & kCGWindowListOptionOnScreenOnly;
  const bool excludeDesktop = options & kCGWindowListExcludeDesktopElements;
  std::vector<WindowDescription> list;
  // Keeps one name per process for this call, so several windows of one process read /proc once.
  std::unordered_map<ProcessID, std::string> names;
  for (const auto& window : *windows) {
    if (onScreenOnly && !window.isOnScreen) continue;
    if (excludeDesktop && window.isDesktop) continue;
    WindowDescription d;
    // The number given out is the client's id, while the bounds below are those of the frame.
    d[kCGWindowNumber] = static_cast<std::int64_t>(window.client);
    d[kCGWindowLayer] = window.layer;
    d[kCGWindowAlpha] = window.alpha.value_or(1.0);
    d[kCGWindowBounds] = WindowDictionary{{"X", window.frame.origin.x},
                                          {"Y", window.frame.origin.y},
                                          {"Width", window.frame.size.width},
                                          {"Height", window.frame.size.height}};
    if (window.clientFrame != window.frame)
      d[kTarvolenWindowContentBounds] =
          WindowDictionary{{"X", window.clientFrame.origin.x},
                           {"Y", window.clientFrame.origin.y},
                           {"Width", window.clientFrame.size.width},
                           {"Height", window.clientFrame.size.height}};
    d[kCGWindowIsOnscreen] = window.isOnScreen;
    if (window.pid) {
      d[kCGWindowOwnerPID] = static_cast<std::int64_t>(*window.pid);
      auto name = names.find(*window.pid);
      if (name == names.end()) name = names.emplace(*window.pid, processName(*window.pid)).first;
      d[kCGWindowOwnerName] = name->second;
    }
    list.push_back(std::move(d));
  }
  return list;
}

}  // namespace tarvolen::linux_backend
