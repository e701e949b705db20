// The find panel on a real X server with a window manager and a compositor (run by desktop.sh).
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>

#include "backends/linux/X11Screens.h"
#include "tests/ui/QtPanelFixture.h"
#include "ui/qt/QtFindBar.h"

// Xlib's macros (Bool, Status, CursorShape) break Qt headers included after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tarvolen::testing {
namespace {

class QtFindPanelX11Test : public QtPanelTest {
 protected:
  QtFindPanelX11Test() : display_(XOpenDisplay(nullptr)) {
    // The work area as the Linux screens report it: the whole screen under openbox alone.
    screens.list[0].visibleFrame = screens.list[0].frame;
  }
  ~QtFindPanelX11Test() override {
    if (display_) XCloseDisplay(display_);
  }
  void SetUp() override { ASSERT_NE(display_, nullptr) << "needs a display"; }

  void type(KeySym symbol) {
    KeyCode code = XKeysymToKeycode(display_, symbol);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XFlush(display_);
  }
  // The window's ancestor just below the root, and its place in the root's stacking order.
  Window topLevel(Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    for (;;) {
      XQueryTree(display_, w, &root, &parent, &children, &count);
      if (children) XFree(children);
      if (parent == root) return w;
      w = parent;
    }
  }
  int stackingIndex(Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    int index = -1;
    for (unsigned i = 0; i < count; ++i)
      if (children[i] == topLevel(w)) index = static_cast<int>(i);
    if (children) XFree(children);
    return index;
  }
  void click(QPoint at) {
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeButtonEvent(display_, 1, False, 0);
    XFlush(display_);
  }
  // Another application's window with the keyboard focus, as before the shortcut. The window
  // manager focuses it when it maps it; an activation request on top would reach the window
  // manager late and take the focus from the panel opened next.
  void focusOtherWindow() {
    other_.setWindowTitle("other");
    other_.setGeometry(100, 100, 300, 40);
    other_.show();
    ASSERT_TRUE(processEventsUntil([&] { return other_.isActiveWindow(); }));
  }

  Display* display_;
  QLineEdit other_;
};

TEST_F(QtFindPanelX11Test, TakesTheKeyboardAtOnceUndecoratedAtTheBottomCentre) {
  focusOtherWindow();
  QCursor::setPos(300, 300);
  processEventsUntil([] { return QCursor::pos() == QPoint(300, 300); });
  open();
  QWidget* panelWidget = window().widget();
  ASSERT_TRUE(processEventsUntil([&] { return panelWidget->isActiveWindow(); }));
  type(XK_a);
  type(XK_b);
  ASSERT_TRUE(processEventsUntil([&] { return fc().query() == "ab"; }));
  EXPECT_EQ(other_.text(), QString());

  // Not reparented into a window manager's frame.
  EXPECT_EQ(topLevel(panelWidget->winId()), panelWidget->winId());
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(panelWidget->geometry(),
            QRect((screen.width() - 510) / 2, screen.height() - 60 - 48, 510, 48));
}

// A dock along the bottom takes 40 pixels from the work area: the panel sits 60 above the dock.
TEST_F(QtFindPanelX11Test, SitsAboveADockOnTheWorkArea) {
  Window root = DefaultRootWindow(display_);
  Window dock = XCreateSimpleWindow(display_, root, 0, 1040, 1920, 40, 0, 0, 0x303030);
  Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
  Atom dockType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(display_, dock, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dockType), 1);
  long strut[12] = {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919};
  XChangeProperty(display_, dock, XInternAtom(display_, "_NET_WM_STRUT_PARTIAL", False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
  XMapWindow(display_, dock);
  XSync(display_, False);

  auto x11Screens =
      std::make_unique<linux_backend::X11Screens>(linux_backend::X11Connection::open());
  ASSERT_TRUE(processEventsUntil([&] {
    auto list = x11Screens->screens();
    return !list.empty() && list[0].visibleFrame.minY() == 40;
  }));
  panelScreens = x11Screens.get();
  focusOtherWindow();
  QCursor::setPos(300, 300);
  open();
  EXPECT_EQ(window().widget()->geometry().bottom() + 1, 1080 - 40 - 60);
  EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry().height(), 1040);
  controller.reset();  // the panel goes before the screens it reads
  XDestroyWindow(display_, dock);
  XSync(display_, False);
}

TEST_F(QtFindPanelX11Test, RaiseKeepsThePanelAboveTheOverlayWithTheFocus) {
  focusOtherWindow();
  open();
  QWidget* panelWidget = window().widget();
  ASSERT_TRUE(processEventsUntil([&] { return panelWidget->isActiveWindow(); }));

  QWidget overlay(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                               Qt::X11BypassWindowManagerHint);
  overlay.setAttribute(Qt::WA_TranslucentBackground);
  overlay.setAttribute(Qt::WA_ShowWithoutActivating);
  overlay.setGeometry(QGuiApplication::primaryScreen()->geometry());
  overlay.show();
  XSync(display_, False);
  ASSERT_TRUE(processEventsUntil([&] {
    XSync(display_, False);
    return stackingIndex(overlay.winId()) > stackingIndex(panelWidget->winId());
  }));

  panel->raise();
  EXPECT_TRUE(processEventsUntil([&] {
    XSync(display_, False);
    return stackingIndex(panelWidget->winId()) > stackingIndex(overlay.winId());
  }));
  EXPECT_TRUE(panelWidget->isActiveWindow());
  type(XK_c);
  EXPECT_TRUE(processEventsUntil([&] { return fc().query() == "c"; }));
}

TEST_F(QtFindPanelX11Test, AClickOnThePanelTakesTheKeyboardBack) {
  focusOtherWindow();
  open();
  QWidget* panelWidget = window().widget();
  ASSERT_TRUE(processEventsUntil([&] { return panelWidget->isActiveWindow(); }));
  click(other_.mapToGlobal(QPoint(20, 10)));
  ASSERT_TRUE(processEventsUntil([&] { return other_.isActiveWindow(); }));

  click(window().findBar()->queryField()->mapToGlobal(QPoint(20, 10)));
  ASSERT_TRUE(processEventsUntil([&] { return panelWidget->isActiveWindow(); }));
  type(XK_d);
  EXPECT_TRUE(processEventsUntil([&] { return fc().query() == "d"; }));
}

// The capsule is translucent over the desktop and its corners show the desktop itself, on a light
// and on a dark desktop with the matching colour scheme. TARVOLEN_SCREENSHOTS names a folder to
// keep the pictures in for a look.
TEST_F(QtFindPanelX11Test, TranslucentOnLightAndDarkDesktops) {
  struct Scheme {
    const char* name;
    QColor desktop;
    QColor window;
    QColor text;
  };
  const Scheme schemes[] = {{"light", QColor(236, 239, 244), QColor(246, 246, 246), Qt::black},
                            {"dark", QColor(32, 36, 48), QColor(40, 40, 42), Qt::white}};
  settings.entriesByQuery["ekran"] = {settingsEntry("Gece Vardiyası"),
                                      settingsEntry("Ekran koruyucuyu başlatma süresi")};
  const QPalette original = QApplication::palette();
  // The desktop: a window of one colour under everything.
  QWidget desktop(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                               Qt::WindowDoesNotAcceptFocus);
  desktop.setAutoFillBackground(true);
  desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
  for (const auto& scheme : schemes) {
    QPalette palette = original;
    palette.setColor(QPalette::Window, scheme.window);
    palette.setColor(QPalette::WindowText, scheme.text);
    QApplication::setPalette(palette);
    QPalette desktopPalette;
    desktopPalette.setColor(QPalette::Window, scheme.desktop);
    desktop.setPalette(desktopPalette);
    desktop.show();

    open();
    search("ekran", {axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 40, 20, 10), 2, true, true)});
    fc().moveSettingsSelection(1);
    QWidget* panelWidget = window().widget();
    ASSERT_TRUE(processEventsUntil(
        [&] { return panelWidget->height() == 170 && panelWidget->isActiveWindow(); }));
    // Let the compositor draw.
    QElapsedTimer wait;
    wait.start();
    processEventsUntil([&] { return wait.elapsed() > 300; });

    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (const char* folder = std::getenv("TARVOLEN_SCREENSHOTS"))
      shot.save(QString("%1/panel-%2.png").arg(folder, scheme.name));
    QRect bar = window().findBar()->geometry().translated(panelWidget->pos());
    QColor corner = shot.pixelColor(bar.topLeft() + QPoint(1, 1));
    QColor inside = shot.pixelColor(bar.center() + QPoint(-60, 0));
    EXPECT_LT(std::abs(corner.red() - scheme.desktop.red()), 8) << scheme.name;
    EXPECT_LT(std::abs(inside.red() - scheme.window.red()), 24) << scheme.name;
    EXPECT_NE(inside, scheme.window) << scheme.name << ": the desktop shows through";
    fc().close();
    // The window manager hands the focus on after the panel goes; let it finish.
    ASSERT_TRUE(processEventsUntil([&] { return !panelWidget->isActiveWindow(); }));
    QElapsedTimer settleTime;
    settleTime.start();
    processEventsUntil([&] { return settleTime.elapsed() > 200; });
  }
  QApplication::setPalette(original);
}

}  // namespace
}  // namespace tarvolen::testing
