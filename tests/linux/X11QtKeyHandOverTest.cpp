/*
 * Types a global shortcut and more keys into a real X server before Qt handles any of them, then
 * pumps Qt's event loop until a line edit shows the resulting edits. Native events reach the hot
 * key service through a filter on the application; the shortcut's handler starts the catcher and
 * only then shows the field. Queued tasks run on the same loop, so the test must keep processing
 * events. Separate connections inject the keys and own the window that has the focus at first.
 */
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

#include "tests/linux/X11KeyboardDesk.h"
#include "ui/qt/X11NativeEventFilter.h"

namespace tarvolen::linux_backend {
namespace {

using testing::X11KeyboardDesk;
using testing::X11TestWindow;

// Must stay in step with the key sequence in the test, which presses key code 3 with control and
// option held.
constexpr HotKey kShortcut{3, 0xC0000, "⌃⌥F"};

// The main queue on Qt's event loop.
class QtLoopQueue final : public DispatchQueue {
 public:
  // Queued even when called on the main thread, so a task runs in a later turn of the loop and not
  // inside its caller.
  void async(Task task) override {
    QMetaObject::invokeMethod(
        qApp, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
  }
  void asyncAfter(double delaySeconds, Task task) override {
    // Fractions of a millisecond are cut off: 0.0255 s gives 25 ms. The delay counts from when the
    // queued call runs on the application's thread, where the timer needs its event loop.
    int ms = static_cast<int>(delaySeconds * 1000);
    QMetaObject::invokeMethod(
        qApp, [ms, task = std::move(task)] { QTimer::singleShot(ms, qApp, task); },
        Qt::QueuedConnection);
  }
  const std::string& label() const override { return label_; }

 private:
  std::string label_ = "main";
};

// Qt's own keyboard code turns the keys caught before its window had focus into edits of the field,
// exactly as typed: Control-A selects all, Control-V pastes, Backspace deletes.
TEST(X11QtKeyHandOver, KeysTypedBeforeTheFieldHasFocusEditItAsTyped) {
  // QApplication keeps references to these, so they have to outlive it.
  int argc = 1;
  char name[] = "linux_integration_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_TRUE(x11);
  xcb_connection_t* connection = x11->connection();

  ThreadRuntime runtime(std::make_shared<QtLoopQueue>());
  X11HotKeyService service(connection);
  X11NativeEventFilter filter;
  filter.add([&](const xcb_generic_event_t* e) { return service.handleEvent(e); });
  app.installNativeEventFilter(&filter);
  fake::FakeSystemLog log;
  HotKeyCenter center(service, runtime.mainQueue(), log);

  QLineEdit field;
  field.setText("old query");
  field.setGeometry(600, 300, 300, 40);
  std::vector<KeyEvent> delivered;
  X11KeyCatcher catcher(
      connection, service, runtime,
      KeyCatcherHandlers{[&] { return field.isActiveWindow() && field.hasFocus(); },
                         [&](const KeyEvent& e) { delivered.push_back(e); }, [] {}});
  ASSERT_TRUE(center.registerHotKey(kShortcut, [&] {
    catcher.start();
    field.show();
    field.activateWindow();
    field.setFocus();
  }));
  QGuiApplication::clipboard()->setText("pasted");

  // Connections apart from Qt's, so that the events of the other window can be polled below
  // without Qt taking them.
  auto other = X11Connection::open();
  auto typist = X11Connection::open();
  X11TestWindow::Options options;
  options.eventMask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
  X11TestWindow otherWindow(other, options);
  X11KeyboardDesk::waitViewable(*other, otherWindow.id());
  X11KeyboardDesk::focus(*other, otherWindow.id());

  const auto& keymap = service.keymap();
  auto code = [&](std::uint32_t keyCode) { return keymap.keycodesFor(keyCode).front(); };
  const xcb_keycode_t control = 37, option = 64;  // an evdev keyboard, as Xvfb's
  // Control stays down from the shortcut into the A; only F and Option are released in between.
  std::vector<std::pair<bool, xcb_keycode_t>> keys = {
      {true, control}, {true, option},  {true, code(3)},  {false, code(3)},
      {false, option}, {true, code(0)}, {false, code(0)}, {false, control},  // Control-A
  };
  for (std::uint32_t k : {7u /* X */, 16u /* Y */}) {
    keys.push_back({true, code(k)});
    keys.push_back({false, code(k)});
  }
  keys.insert(keys.end(), {{true, control}, {true, code(9)}, {false, code(9)}, {false, control}});
  keys.insert(keys.end(), {{true, code(kKeyDelete)}, {false, code(kKeyDelete)}});
  // The whole sequence is sent before Qt processes its first event, so the field is not even shown
  // yet.
  for (auto [isPress, keycode] : keys)
    xcb_test_fake_input(typist->get(), isPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                        XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  xcb_flush(typist->get());

  QElapsedTimer clock;
  clock.start();
  // Control-A selects "old query", x and y replace it with "xy", the paste makes "xypasted" and
  // Backspace leaves "xypaste".
  while (field.text() != "xypaste" && clock.elapsed() < 5000)
    app.processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(field.text().toStdString(), "xypaste");
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(catcher.policy().state(), GrabKeyCatcher::State::watching);

  // Control and Option go down before the shortcut is complete, so the first window may see them.
  while (xcb_generic_event_t* e = xcb_poll_for_event(other->get())) {
    std::uint8_t type = e->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
      auto detail = reinterpret_cast<xcb_key_press_event_t*>(e)->detail;
      EXPECT_TRUE(detail == control || detail == option) << "key " << int(detail) << " escaped";
    }
    std::free(e);
  }
  catcher.stop();
  center.unregisterAll();
  app.removeNativeEventFilter(&filter);
}

}  // namespace
}  // namespace tarvolen::linux_backend
