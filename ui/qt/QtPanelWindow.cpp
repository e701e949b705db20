#include "ui/qt/QtPanelWindow.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include "ui/qt/QtFindBar.h"
#include "ui/qt/QtOverlayWindows.h"
#include "ui/qt/QtScreenSpace.h"
#include "ui/qt/QtSettingsSuggestions.h"

namespace tarvolen {

namespace {

// The space between the suggestion list and the bar.
constexpr int kListSpacing = 8;

}  // namespace

// The top-level widget: the bar along the bottom, the suggestions in the rest.
class QtPanelWindow::Surface final : public QWidget {
 public:
  Surface(FindController& controller, Localization& localization,
          std::function<bool()> hasCompositor)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint),
        bar(new QtFindBar(controller, localization, this)),
        suggestions(new QtSettingsSuggestions(controller, localization, this)),
        hasCompositor(std::move(hasCompositor)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Tarvolen"));
    setFixedWidth(QtFindBar::kWidth);
    setMinimumHeight(QtFindBar::kHeight);
  }

  QtFindBar* bar;
  QtSettingsSuggestions* suggestions;
  std::function<bool()> hasCompositor;

  // Without a compositor the translucent corners would show black: cut the window to the capsule
  // and the list instead.
  void applyShape() {
    if (hasCompositor()) {
      clearMask();
      return;
    }
    QPainterPath shape;
    QRectF barRect = bar->geometry();
    shape.addRoundedRect(barRect, barRect.height() / 2, barRect.height() / 2);
    if (suggestions->height() > 0)
      shape.addRoundedRect(QRectF(suggestions->geometry()),
                           SettingsSuggestionsModel::listCornerRadius,
                           SettingsSuggestionsModel::listCornerRadius);
    QRegion region;
    for (const QPolygonF& polygon : shape.toFillPolygons()) region += QRegion(polygon.toPolygon());
    setMask(region);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    bar->move(0, height() - QtFindBar::kHeight);
    suggestions->setGeometry(0, 0, width(),
                             std::max(0, height() - QtFindBar::kHeight - kListSpacing));
    applyShape();
  }

  // Sees the native window's events before any widget does.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The window manager does not focus a window it does not manage: a click does it here.
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress && !isActiveWindow())
      activateWindow();
    return QWidget::eventFilter(watched, event);
  }
};

QtPanelWindow::QtPanelWindow(FindController& controller, Localization& localization,
                             std::function<bool()> hasCompositor)
    : surface_(std::make_unique<Surface>(controller, localization, std::move(hasCompositor))) {
  setFrame(Rect(0, 0, FindPanel::kWidth, FindPanel::kBarHeight));
  surface_->winId();  // makes the native window, so that its events can be watched
  surface_->windowHandle()->installEventFilter(surface_.get());
}

QtPanelWindow::~QtPanelWindow() = default;

WindowID QtPanelWindow::windowID() { return static_cast<WindowID>(surface_->winId()); }

Rect QtPanelWindow::frame() { return QtScreenSpace::fromQt(surface_->geometry()); }

void QtPanelWindow::setFrameOrigin(Point origin) {
  Rect current = frame();
  surface_->move(QtScreenSpace::toQt(Rect(origin, current.size)).topLeft());
}

void QtPanelWindow::setFrame(Rect frame) {
  surface_->setGeometry(QtScreenSpace::toQt(frame));
  surface_->update();
}

void QtPanelWindow::makeKeyAndOrderFront() {
  // A compositor may have started or stopped since the last show.
  surface_->applyShape();
  surface_->show();
  surface_->raise();
  // Without a window manager in between this sets the input focus directly (deferred until the
  // window is mapped).
  surface_->activateWindow();
}

void QtPanelWindow::orderOut() { surface_->hide(); }

bool QtPanelWindow::isKeyWindow() { return surface_->isVisible() && surface_->isActiveWindow(); }

bool QtPanelWindow::isEditingText() {
  auto* field = qobject_cast<QLineEdit*>(surface_->focusWidget());
  return field && !field->isReadOnly();
}

bool QtPanelWindow::focusFirstEditableTextField() {
  // findChildren walks depth-first in child order.
  for (auto* field : surface_->findChildren<QLineEdit*>()) {
    if (field->isReadOnly() || !field->isEnabled()) continue;
    field->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

void QtPanelWindow::selectAllText() {
  if (auto* field = qobject_cast<QLineEdit*>(surface_->focusWidget())) field->selectAll();
}

void QtPanelWindow::moveCaretToEnd() {
  if (auto* field = qobject_cast<QLineEdit*>(surface_->focusWidget())) {
    field->deselect();
    field->end(false);
  }
}

void QtPanelWindow::raise() {
  if (surface_->isVisible()) surface_->raise();
}

QWidget* QtPanelWindow::widget() const { return surface_.get(); }

QtFindBar* QtPanelWindow::findBar() const { return surface_->bar; }

QtSettingsSuggestions* QtPanelWindow::suggestions() const { return surface_->suggestions; }

}  // namespace tarvolen
