/*
 * Wraps one xcb connection: opening it on the right screen, turning names into atoms, reading
 * window properties and sending messages to the root. Each query sends a request, which yields a
 * cookie, and then waits for the matching reply, which is freed here once its contents have been
 * copied out. Atom lookups go through a cache shared under a mutex, and the window manager check
 * builds on both the atom lookup and the property reader. Failed or absent replies come back as
 * nullopt or XCB_ATOM_NONE.
 */
#include "backends/linux/X11Connection.h"

#include <cstdlib>
#include <cstring>

namespace tarvolen::linux_backend {

std::shared_ptr<X11Connection> X11Connection::open(const char* displayName) {
  if (!displayName && !std::getenv("DISPLAY")) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
  // A failed xcb_connect still returns an object, in an error state, that has to be released with
  // xcb_disconnect.
  if (!connection || xcb_connection_has_error(connection)) {
    if (connection) xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the screen the display name asked for: ":0.1" gives screenNumber 1, so one step. If
  // the server has fewer screens, `rem` reaches 0 and opening fails.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(connection);
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<X11Connection>(new X11Connection(connection, it.data));
}

X11Connection::~X11Connection() { xcb_disconnect(connection_); }

xcb_atom_t X11Connection::atom(const std::string& name) { return atoms({name}).front(); }

// Results keep the order of `names`. With the second of three names cached, its slot is filled at
// once and slots 0 and 2 become pending; both requests go out before either reply is awaited. The
// lock is not held while waiting, so two threads may request the same name, which is harmless
// because the server gives both the same atom.
std::vector<xcb_atom_t> X11Connection::atoms(const std::vector<std::string>& names) {
  std::vector<xcb_atom_t> result(names.size(), XCB_ATOM_NONE);
  std::vector<std::pair<std::size_t, xcb_intern_atom_cookie_t>> pending;
  {
    std::lock_guard lock(atomsMutex_);
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto found = atoms_.find(names[i]);
      if (found != atoms_.end()) {
        result[i] = found->second;
      } else {
        // The 0 is only_if_exists: the server creates an atom it does not know yet.
        pending.emplace_back(i, xcb_intern_atom(connection_, 0, names[i].size(), names[i].data()));
      }
    }
  }
  for (auto& [i, cookie] : pending) {
    if (auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr)) {
      result[i] = reply->atom;
      std::free(reply);
      std::lock_guard lock(atomsMutex_);
      atoms_[names[i]] = result[i];
    }
  }
  return result;
}

std::optional<std::vector<std::uint32_t>> X11Connection::cardinals(xcb_window_t window,
                                                                   xcb_atom_t property,
                                                                   xcb_atom_t type,
                                                                   std::uint32_t maxItems) {
  // The length limit counts 4-byte units, not items: with maxItems 1, an 8-bit property can still
  // yield four values.
  auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, maxItems);
  auto* reply = xcb_get_property_reply(connection_, cookie, nullptr);
  if (!reply) return std::nullopt;
  std::optional<std::vector<std::uint32_t>> result;
  // On a type mismatch the server answers with the property's real type and no data, so the type
  // is compared here to tell that from an empty property.
  if (reply->type != XCB_ATOM_NONE && (type == XCB_ATOM_ANY || reply->type == type)) {
    int length = xcb_get_property_value_length(reply);
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
    std::vector<std::uint32_t> values;
    switch (reply->format) {
      case 8:
        for (int i = 0; i < length; ++i) values.push_back(data[i]);
        break;
      case 16:
        // `length` is in bytes, so 6 bytes give three values, at offsets 0, 2 and 4. memcpy avoids
        // assuming alignment.
        for (int i = 0; i + 1 < length; i += 2) {
          std::uint16_t v;
          std::memcpy(&v, data + i, 2);
          values.push_back(v);
        }
        break;
      case 32:
        for (int i = 0; i + 3 < length; i += 4) {
          std::uint32_t v;
          std::memcpy(&v, data + i, 4);
          values.push_back(v);
        }
        break;
    }
    result = std::move(values);
  }
  std::free(reply);
  return result;
}

std::optional<std::string> X11Connection::bytes(xcb_window_t window, xcb_atom_t property,
                                                xcb_atom_t type) {
  // Reads at most 1024 four-byte units, so text beyond 4096 bytes is cut off.
  auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, 1024);
  auto* reply = xcb_get_property_reply(connection_, cookie, nullptr);
  if (!reply) return std::nullopt;
  std::optional<std::string> result;
  if (reply->type != XCB_ATOM_NONE && reply->format == 8) {
    result = std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
  }
  std::free(reply);
  return result;
}

bool X11Connection::hasWindowManager() {
  auto check = cardinals(root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
  if (!check || check->empty()) return false;
  // A stale property left by a manager that has quit names a window that is gone.
  auto again = cardinals((*check)[0], atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
  // A live manager's window carries the same property pointing at itself: if the root names window
  // 7, window 7 must also name 7.
  return again && !again->empty() && (*again)[0] == (*check)[0];
}

void X11Connection::sendRootMessage(xcb_window_t window, xcb_atom_t type,
                                    const std::uint32_t (&data)[5]) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  // The window the message is about; the event itself is delivered to the root, where the window
  // manager listens through the substructure masks below.
  event.window = window;
  event.type = type;
  for (int i = 0; i < 5; ++i) event.data.data32[i] = data[i];
  xcb_send_event(connection_, 0, root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  // xcb buffers requests, and no reply is awaited here that would push this one out.
  xcb_flush(connection_);
}

}  // namespace tarvolen::linux_backend
