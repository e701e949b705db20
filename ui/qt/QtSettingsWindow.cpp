/*
 * Builds the settings window once in its constructor and afterwards only updates the widgets it
 * made. Changes in the shortcut setting, the login item or the updater lead to render(), which
 * reads the services afresh, writes texts, check marks and visibility, and fits the window's
 * height to the result. Clicks go straight to the services. The list of closed applications is
 * outside that path: it is filled in showEvent(), each time the window is shown.
 */
#include "ui/qt/QtSettingsWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/SettingsView.h"
#include "shortcuts/RefusedShortcutNote.h"
#include "ui/qt/QtAppIcon.h"
#include "ui/qt/QtClosedApplicationsView.h"
#include "ui/qt/QtObservation.h"
#include "ui/qt/QtShellStyle.h"
#include "ui/qt/QtShortcutRecorderButton.h"

namespace tarvolen {

namespace {
QString text(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// The parameter has been moved from, so the body and its lambdas use deps_.
QtSettingsWindow::QtSettingsWindow(Dependencies deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setWindowTitle(text(SettingsView::kWindowTitle));
  setWindowIcon(QtAppIcon::applicationIcon());
  // Sized by its content: nothing to maximise.
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  setFixedWidth(static_cast<int>(SettingsView::kWidth));
  using Style = QtShellStyle;

  auto* shortcut = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  row->addWidget(
      Style::label(text(SettingsView::kShortcutLabel), Style::Text::body, Style::Colour::primary));
  row->addStretch();
  // Created without a parent: the recorder, like the other widgets here, gets one when its layout
  // is installed on a section or window.
  recorder_ = new QtShortcutRecorderButton(deps_.shortcut, deps_.keyMonitors, deps_.sound,
                                           deps_.localization);
  row->addWidget(recorder_);
  shortcut->addLayout(row);
  refused_ = Style::label({}, Style::Text::caption, Style::Colour::red);
  shortcut->addWidget(refused_);
  shortcut->addWidget(Style::label(text(SettingsView::kShortcutHelp), Style::Text::caption,
                                   Style::Colour::secondary));

  auto* login = new QVBoxLayout;
  launchAtLogin_ = new QCheckBox(text(SettingsView::kLaunchAtLoginSwitch));
  // The switch shows the service's state; a click asks for the change and the render follows.
  connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) {
    deps_.launchAtLogin.setEnabled(on);
    render();
  });
  login->addWidget(launchAtLogin_);
  // A widget of its own around the note and its button lets render() show or hide both together.
  approvalRow_ = new QWidget;
  auto* approval = new QHBoxLayout(approvalRow_);
  approval->setContentsMargins(0, 0, 0, 0);
  approval->addWidget(Style::label(text(SettingsView::kApprovalNote), Style::Text::caption,
                                   Style::Colour::secondary));
  approval->addStretch();
  auto* openLoginItems = new QPushButton(text(SettingsView::kOpenLoginItems));
  connect(openLoginItems, &QPushButton::clicked, this,
          [this] { deps_.launchAtLogin.openSystemSettingsLoginItems(); });
  approval->addWidget(openLoginItems);
  login->addWidget(approvalRow_);
  error_ = Style::label({}, Style::Text::caption, Style::Colour::red);
  login->addWidget(error_);

  auto* closed = new QVBoxLayout;
  closed_ = new QtClosedApplicationsView;
  closed->addWidget(closed_);

  auto* updates = new QVBoxLayout;
  automaticChecks_ = new QCheckBox(text(SettingsView::kAutomaticChecksSwitch));
  connect(automaticChecks_, &QCheckBox::clicked, this,
          [this](bool on) { deps_.updater.setAutomaticallyChecks(on); });
  updates->addWidget(automaticChecks_);
  auto* versionRow = new QHBoxLayout;
  version_ = Style::label({}, Style::Text::body, Style::Colour::primary);
  versionRow->addWidget(version_);
  versionRow->addStretch();
  checkNow_ = new QPushButton(text(SettingsView::kCheckNow));
  connect(checkNow_, &QPushButton::clicked, this, [this] {
    activateWindow();
    deps_.updater.checkForUpdates();
  });
  versionRow->addWidget(checkNow_);
  updates->addLayout(versionRow);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);
  layout->addWidget(Style::section(shortcut));
  layout->addWidget(Style::section(login));
  closedSection_ = Style::section(closed);
  layout->addWidget(closedSection_);
  // Stays hidden until showEvent() has asked for the closed applications.
  closedSection_->setVisible(false);
  updates_ = Style::section(updates);
  layout->addWidget(updates_);
  // The section is built even when it is not shown, so render() can write to its widgets without
  // checking for null.
  updates_->setVisible(deps_.showsUpdates);

  // Registered last, when all the widgets that render() touches exist.
  new QtObservation(deps_.shortcut, this, [this] { render(); });
  new QtObservation(deps_.launchAtLogin, this, [this] { render(); });
  new QtObservation(deps_.updater, this, [this] { render(); });
}

void QtSettingsWindow::showEvent(QShowEvent* event) {
  // The autostart entry may have changed outside Tarvolen since the window was last shown.
  deps_.launchAtLogin.refresh();
  closed_->render(deps_.permissions.closedApplications());
  // isHidden() tells whether the view itself is hidden. isVisible() would also be false while the
  // section around it is hidden, so a hidden section could never come back.
  closedSection_->setVisible(!closed_->isHidden());
  QtShellStyle::fitHeight(this);
  QWidget::showEvent(event);
}

void QtSettingsWindow::render() {
  auto view = SettingsView::make(deps_.launchAtLogin, deps_.updater, deps_.version);
  auto refused = refusedShortcutNote(deps_.shortcut, deps_.localization);
  // Without a note the label is emptied and hidden, so it takes no space in the section.
  refused_->setText(QString::fromStdString(refused.value_or("")));
  refused_->setVisible(refused.has_value());
  launchAtLogin_->setChecked(view.launchAtLogin);
  approvalRow_->setVisible(view.showsApprovalNote);
  error_->setText(QString::fromStdString(view.errorText.value_or("")));
  error_->setVisible(view.errorText.has_value());
  automaticChecks_->setChecked(view.automaticallyChecks);
  version_->setText(QString::fromStdString(view.versionLabel));
  checkNow_->setEnabled(view.checkNowEnabled);
  // Notes that appear, vanish or wrap differently change the height, so it is fitted after all the
  // texts are set.
  QtShellStyle::fitHeight(this);
}

}  // namespace tarvolen
