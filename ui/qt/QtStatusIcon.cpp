#include "ui/qt/QtStatusIcon.h"

#include <QKeySequence>
#include <QMenu>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <ostream>

#include "platform/KeyEvent.h"
#include "ui/qt/QtAppIcon.h"

namespace tarvolen {

namespace {

// Command is the Super key here, shown by Qt as Meta.
QKeySequence keySequence(const KeyEquivalent& key) {
  int modifiers = 0;
  if (key.modifiers & kModifierCommand) modifiers |= Qt::META;
  if (key.modifiers & kModifierControl) modifiers |= Qt::CTRL;
  if (key.modifiers & kModifierOption) modifiers |= Qt::ALT;
  if (key.modifiers & kModifierShift) modifiers |= Qt::SHIFT;
  return QKeySequence(QString::fromStdString(key.key).toUpper()[0].unicode() | modifiers);
}

}  // namespace

QtStatusIcon::QtStatusIcon(MenuContent& content, Options options, std::ostream& notice)
    : content_(content), options_(options), menu_(std::make_unique<QMenu>()) {
  tray_ = new QSystemTrayIcon(QtAppIcon::statusIcon(), this);
  tray_->setToolTip(QString::fromUtf8(MenuContent::kTitle));
  tray_->setContextMenu(menu_.get());
  // The permissions behind the optional entry are read when the menu opens.
  connect(menu_.get(), &QMenu::aboutToShow, this, [this] { rebuild(); });
  // A left click opens the same menu; hosts send a context-menu request for the right button.
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
  });
  subscriptions_ = content_.observe([this] {
    // The new state is readable only after the current task.
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
  });
  rebuild();
  tray_->show();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) notice << kNoStatusAreaNotice << std::endl;
}

QtStatusIcon::~QtStatusIcon() {
  tray_->hide();
  tray_->setContextMenu(nullptr);
}

void QtStatusIcon::rebuild() {
  menu_->clear();
  for (const MenuEntry& entry : content_.entries()) {
    if (entry.isSeparator) {
      menu_->addSeparator();
      continue;
    }
    if (entry.command == MenuCommand::checkForUpdates && !options_.showsUpdateEntry) continue;
    QAction* action = menu_->addAction(QString::fromStdString(entry.title));
    action->setEnabled(entry.isEnabled);
    if (entry.keyEquivalent) action->setShortcut(keySequence(*entry.keyEquivalent));
    if (entry.command) {
      MenuCommand command = *entry.command;
      // Queued: the menu closes before a window opens or the application quits.
      connect(action, &QAction::triggered, this, [this, command] {
        QMetaObject::invokeMethod(
            this, [this, command] { content_.perform(command); }, Qt::QueuedConnection);
      });
    }
  }
}

}  // namespace tarvolen
