/*
 * Builds the overlay windows and tells whether the X11 screen has a compositor.
 * makeQtHighlightOverlay() returns an object that holds both the window factory and the
 * HighlightOverlay using it, and forwards update() and hide() to the latter. The factory passes
 * its compositor check on to each window, which can thus ask again at every show.
 */
#include "ui/qt/QtOverlayWindows.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>

#include "overlay/HighlightOverlay.h"
#include "overlay/OverlayGeometry.h"
#include "ui/qt/QtOverlayWindow.h"

namespace tarvolen::qt {

namespace {

// Owns the window factory beside the overlay that uses it.
class QtHighlightOverlay final : public HighlightDisplay {
 public:
  explicit QtHighlightOverlay(Screens& screens) : windows_(screens), overlay_(screens, windows_) {}
  void update(const std::vector<Match>& matches, std::optional<std::size_t> currentIndex) override {
    overlay_.update(matches, currentIndex);
  }
  void hide() override { overlay_.hide(); }

 private:
  // Declared before overlay_, which is constructed with it; members are destroyed in reverse, so
  // the factory also outlives the overlay.
  QtOverlayWindows windows_;
  HighlightOverlay overlay_;
};

}  // namespace

bool hasCompositingManager() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return true;
  xcb_connection_t* c = x11->connection();
  static constexpr char kSelection[] = "_NET_WM_CM_S0";
  // The 1 asks for the atom only if it already exists, so the check creates nothing on the server.
  // The length leaves out the terminating zero: 13 characters of a 14-byte array. Both replies are
  // waited for and must be freed by the caller.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kSelection - 1, kSelection), nullptr);
  if (!atom) return false;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;  // nobody ever claimed it
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  // A missing reply counts as no owner, and free() accepts the null pointer.
  const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return owned;
}

QtOverlayWindows::QtOverlayWindows(Screens& screens, std::function<bool()> hasCompositor)
    : screens_(screens), hasCompositor_(std::move(hasCompositor)) {}

std::unique_ptr<OverlayWindow> QtOverlayWindows::makeWindow(const Rect& displayFrame) {
  const Rect r = flipToTopLeft(displayFrame, primaryDisplayHeight(screens_.screens()));
  // Rounds to the nearest pixel where a plain cast would cut off: 1919.6 becomes 1920, not 1919.
  const QRect geometry(
      static_cast<int>(std::lround(r.minX())), static_cast<int>(std::lround(r.minY())),
      static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
  return std::make_unique<QtOverlayWindow>(displayFrame, geometry, screens_, hasCompositor_);
}

std::unique_ptr<HighlightDisplay> makeQtHighlightOverlay(Screens& screens) {
  return std::make_unique<QtHighlightOverlay>(screens);
}

}  // namespace tarvolen::qt
