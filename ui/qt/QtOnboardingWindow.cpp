/*
 * Builds the first-run window once in the constructor and afterwards only updates it through
 * render(), which rereads the permission state and the launch-at-login setting. User actions go
 * out through deps_, and the permission buttons also poll the state straight after their request.
 * Two observations, one on the permission state and one on the launch setting, bring later changes
 * back to render(). Since each also renders during construction, they are created after all the
 * widgets.
 */
#include "ui/qt/QtOnboardingWindow.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/OnboardingView.h"
#include "ui/qt/QtAppIcon.h"
#include "ui/qt/QtClosedApplicationsView.h"
#include "ui/qt/QtObservation.h"
#include "ui/qt/QtPermissionRow.h"
#include "ui/qt/QtShellStyle.h"
#include "ui/qt/QtShortcutRecorderButton.h"

namespace tarvolen {

namespace {

// The view's texts hold non-ASCII letters, so they are decoded explicitly as UTF-8.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Paints the application icon live instead of showing a pixmap; the inset of 2 leaves 52 of the 56
// units for the drawing.
class IconView final : public QWidget {
 public:
  explicit IconView(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(56, 56); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QtAppIcon::paintApplicationIcon(painter, QRectF(rect()).adjusted(2, 2, -2, -2));
  }
};

}  // namespace

// state_ is built from deps_, not from `deps`, which has been moved from by then. deps_ therefore
// has to be declared before state_.
QtOnboardingWindow::QtOnboardingWindow(Dependencies deps, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      state_(
          std::make_unique<PermissionState>(deps_.runtime, deps_.permissions, deps_.onboarding)) {
  using Style = QtShellStyle;
  setWindowTitle(text(OnboardingView::kWindowTitle));
  setWindowIcon(QtAppIcon::applicationIcon());
  // Sized by its content: nothing to maximise.
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  // Only the width is fixed here; the height follows the content at the end of each render().
  setFixedWidth(520);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  header->addWidget(new IconView, 0, Qt::AlignVCenter);
  auto* welcome = new QVBoxLayout;
  welcome->setSpacing(4);
  welcome->addWidget(
      Style::label(text(OnboardingView::kWelcome), Style::Text::title, Style::Colour::primary));
  welcome->addWidget(Style::label(text(OnboardingView::kIntroduction), Style::Text::body,
                                  Style::Colour::secondary));
  header->addLayout(welcome, 1);

  auto* permissions = new QVBoxLayout;
  permissions->setSpacing(10);
  // Index 0 is accessibility and index 1 is screen capture. render() pairs these rows with the
  // view's rows and the problem texts by index, so the order must stay the same in all three.
  rows_[0] = new QtPermissionRow([this] {
    deps_.requestAccessibilityPermission();
    // Looks at the permission again at once, so a grant that is already in effect can show without
    // a further action.
    state_->poll();
  });
  rows_[1] = new QtPermissionRow([this] {
    deps_.onboarding.requestScreenRecording();
    state_->poll();
  });
  permissions->addWidget(rows_[0]);
  permissions->addWidget(rows_[1]);
  // A widget rather than a bare layout, so that render() can show or hide the note and its button
  // with one call.
  relaunchRow_ = new QWidget;
  auto* relaunch = new QHBoxLayout(relaunchRow_);
  relaunch->setContentsMargins(12, 0, 12, 0);
  relaunch->addWidget(Style::label(text(OnboardingView::kRelaunchNote), Style::Text::callout,
                                   Style::Colour::secondary),
                      1);
  auto* relaunchButton = new QPushButton(text(OnboardingView::kRelaunch));
  relaunchButton->setAutoDefault(false);
  connect(relaunchButton, &QPushButton::clicked, this, [this] { deps_.relaunch(); });
  relaunch->addWidget(relaunchButton);
  permissions->addWidget(relaunchRow_);
  closed_ = new QtClosedApplicationsView;
  permissions->addWidget(closed_);

  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  Style::setColour(divider, Style::Colour::secondary);

  auto* shortcut = new QHBoxLayout;
  shortcut->addWidget(Style::label(text(OnboardingView::kShortcutLabel), Style::Text::body,
                                   Style::Colour::primary));
  shortcut->addStretch();
  recorder_ = new QtShortcutRecorderButton(deps_.shortcut, deps_.keyMonitors, deps_.sound,
                                           deps_.localization);
  shortcut->addWidget(recorder_);

  launchAtLogin_ = new QCheckBox(text(OnboardingView::kLaunchAtLoginSwitch));
  // clicked() is emitted for the user's clicks but not for setChecked(), so the update in render()
  // does not write the setting back.
  connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) {
    deps_.launchAtLogin.setEnabled(on);
    // Sets the box from what the setting now reports: if switching on did not take effect, the
    // tick disappears again.
    render();
  });

  auto* footer = new QHBoxLayout;
  footer->addWidget(
      Style::label(text(OnboardingView::kFooter), Style::Text::callout, Style::Colour::secondary),
      1);
  start_ = new QPushButton(text(OnboardingView::kStart));
  // The window is not a QDialog, so this flag alone does not make Return press the button;
  // keyPressEvent() does that.
  start_->setDefault(true);
  connect(start_, &QPushButton::clicked, this, [this] { deps_.onboarding.finishOnboarding(); });
  footer->addWidget(start_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(18);
  layout->addLayout(header);
  layout->addLayout(permissions);
  layout->addWidget(divider);
  layout->addLayout(shortcut);
  layout->addWidget(launchAtLogin_);
  layout->addLayout(footer);

  // Both observations are children of the window, which deletes them, so no pointer is kept. Each
  // renders at once, which is why every widget that render() touches must exist by this line.
  new QtObservation(*state_, this, [this] { render(); });
  new QtObservation(deps_.launchAtLogin, this, [this] { render(); });
}

QtOnboardingWindow::~QtOnboardingWindow() = default;

void QtOnboardingWindow::keyPressEvent(QKeyEvent* event) {
  // Return is "Başla" wherever the focus is, as for a dialog's default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Going through the button gives Return the same path as a mouse click, including doing
    // nothing while the button is disabled.
    start_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Can be called at any time after construction and any number of times: each value is set afresh
// from the current state, nothing is added up.
void QtOnboardingWindow::render() {
  auto view = OnboardingView::make(*state_);
  // The reasons are asked only for a missing permission, as the poll found it.
  const std::string problems[2] = {
      view.rows.size() > 0 && !view.rows[0].granted ? deps_.permissions.accessibilityProblem() : "",
      view.rows.size() > 1 && !view.rows[1].granted ? deps_.permissions.screenCaptureProblem()
                                                    : ""};
  // Stops at the shorter of the two lists, so a view with fewer than two rows is not read past its
  // end. With accessibility granted and screen capture missing, row 0 gets an empty text and row 1
  // gets the reason.
  for (std::size_t i = 0; i < 2 && i < view.rows.size(); ++i)
    rows_[i]->render(view.rows[i], problems[i]);
  closed_->render(state_->closedApplications());
  relaunchRow_->setVisible(view.showsRelaunchRow);
  launchAtLogin_->setChecked(deps_.launchAtLogin.isEnabled());
  // Must stay last: the row texts and the parts shown or hidden above decide how much height is
  // needed.
  QtShellStyle::fitHeight(this);
}

}  // namespace tarvolen
