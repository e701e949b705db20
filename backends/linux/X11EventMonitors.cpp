/*
 * Watches for wheel button presses on a background thread and passes them to registered handlers
 * on the main queue. Adding a monitor starts the thread if it is not running, and removing the
 * last one stops it. The thread reads X events and posts tasks; it never calls handlers itself.
 * The handler table has its own mutex and is shared with posted tasks through weak pointers, while
 * a second mutex guards starting and stopping. A byte written to a pipe wakes the thread so that
 * it can be joined.
 */
#include "backends/linux/X11EventMonitors.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <vector>

namespace tarvolen::linux_backend {

namespace {

xcb_connection_t* asConnection(void* p) { return static_cast<xcb_connection_t*>(p); }

// X reports wheel motion as button presses: 4 and 5 vertical, 6 and 7 horizontal.
bool isScrollButton(std::uint32_t button) { return button >= 4 && button <= 7; }

}  // namespace

X11EventMonitors::X11EventMonitors(DispatchQueue& mainQueue, const char* displayName)
    : main_(mainQueue) {
  if (displayName) displayName_ = displayName;
}

X11EventMonitors::~X11EventMonitors() { stopWatching(); }

std::optional<EventMonitors::Token> X11EventMonitors::addGlobalScrollMonitor(
    std::function<void()> handler) {
  // Comes first so that a failure leaves no handler registered and uses up no token.
  if (!startWatching()) return std::nullopt;
  std::lock_guard lock(handlers_->mutex);
  Token token = nextToken_++;
  handlers_->byToken.emplace(token, std::move(handler));
  return token;
}

void X11EventMonitors::removeMonitor(Token token) {
  bool empty;
  {
    std::lock_guard lock(handlers_->mutex);
    handlers_->byToken.erase(token);
    empty = handlers_->byToken.empty();
  }
  // Runs after the handler mutex is released, since stopping waits for the thread to end. An
  // unknown token erases nothing.
  if (empty) stopWatching();
}

bool X11EventMonitors::startWatching() {
  std::lock_guard lock(threadMutex_);
  // A joinable thread means watching has already been set up, so repeated calls are cheap.
  if (thread_.joinable()) return true;
  xcb_connection_t* c = xcb_connect(displayName_ ? displayName_->c_str() : nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  // This reply belongs to the connection's cache and must not be freed, unlike the version reply
  // below.
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
  bool ok = ext && ext->present;
  if (ok) {
    auto* version =
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    // Accepts 2.2, 2.4 or 3.0, but not 2.1.
    ok = version && (version->major_version > 2 ||
                     (version->major_version == 2 && version->minor_version >= 2));
    std::free(version);
  }
  if (ok) {
    // The request expects the mask words right behind the header, hence one struct; the 1 is the
    // mask's length in 32-bit words.
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto cookie = xcb_input_xi_select_events_checked(c, root, 1, &mask.head);
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    ok = error == nullptr;
    std::free(error);
  }
  if (!ok || ::pipe(wakePipe_) != 0) {
    xcb_disconnect(c);
    return false;
  }
  // Both fields are set before the thread starts, because watch() reads them without a lock.
  connection_ = c;
  xinputOpcode_ = ext->major_opcode;
  thread_ = std::thread([this, fd = wakePipe_[0]] { watch(fd); });
  return true;
}

void X11EventMonitors::stopWatching() {
  std::lock_guard lock(threadMutex_);
  if (!thread_.joinable()) return;
  char byte = 0;
  if (::write(wakePipe_[1], &byte, 1) < 0) {
    // The pipe cannot be full: one byte is ever written.
  }
  // The pipe and connection may only be closed after the join, as the thread uses both until it
  // returns.
  thread_.join();
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
  wakePipe_[0] = wakePipe_[1] = -1;
  xcb_disconnect(asConnection(connection_));
  connection_ = nullptr;
}

void X11EventMonitors::watch(int wakeFd) {
  xcb_connection_t* c = asConnection(connection_);
  std::weak_ptr<Handlers> weakHandlers = handlers_;
  pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  while (true) {
    bool scrolled = false;
    // Drains the queue before polling: xcb may already have read events into memory, and poll() on
    // the socket would not report those.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
        auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (ge->extension == xinputOpcode_ && ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
          auto* press = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
          scrolled = scrolled || isScrollButton(press->detail);
        }
      }
      std::free(event);
    }
    if (scrolled) {
      // One notification per burst read: a wheel turn arrives as several events at once.
      main_.async([weakHandlers] {
        // The task may run after the monitor object is gone; the table then no longer exists and
        // nothing is called.
        auto handlers = weakHandlers.lock();
        if (!handlers) return;
        std::vector<std::function<void()>> toCall;
        {
          std::lock_guard lock(handlers->mutex);
          // Handlers are copied and called without the lock, so one may add or remove monitors.
          // One removed by an earlier handler in the same round is still called once more.
          for (auto& [token, handler] : handlers->byToken) toCall.push_back(handler);
        }
        for (auto& handler : toCall) handler();
      });
    }
    // A broken connection's socket would keep poll() returning at once, turning this loop into a
    // busy one.
    if (xcb_connection_has_error(c)) return;
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) return;
  }
}

}  // namespace tarvolen::linux_backend
