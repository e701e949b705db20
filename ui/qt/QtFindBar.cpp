/*
 * Builds the find bar and keeps its widgets equal to the controller's state. Edits and button
 * clicks go to the controller, and its changes come back through QtObservation, which calls
 * refresh() to copy a fresh FindBarModel into the widgets. The only state kept between renders is
 * wasOpen_, which lets refresh() notice that a session has just opened. The capsule and the
 * magnifying glass are painted by the bar itself, beneath its children.
 */
#include "ui/qt/QtFindBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "panel/FindBarModel.h"
#include "search/FindController.h"
#include "ui/qt/QtObservation.h"
#include "ui/qt/QtPanelStyle.h"
#include "ui/qt/QtSpinner.h"
#include "ui/qt/QtSymbolButton.h"

namespace tarvolen {

QtFindBar::QtFindBar(FindController& controller, Localization& localization, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      localization_(localization),
      icon_(new QWidget(this)),
      field_(new QLineEdit(this)),
      spinner_(new QtSpinner(this)),
      counter_(new QLabel(this)),
      previous_(new QtSymbolButton(QtSymbolButton::Symbol::chevronUp, this)),
      next_(new QtSymbolButton(QtSymbolButton::Symbol::chevronDown, this)) {
  setFixedSize(kWidth, kHeight);
  // An empty placeholder that reserves room in the layout; paintEvent() draws the glass at its
  // position.
  icon_->setFixedSize(18, 18);

  field_->setFrame(false);
  field_->setFont(QtPanelStyle::font(21));
  field_->setPlaceholderText(QString::fromUtf8(FindBarModel::kPlaceholder));
  // Only the user's edits go back: the text set from the controller does not echo.
  connect(field_, &QLineEdit::textEdited, this,
          [this](const QString& text) { controller_.setQuery(text.toStdString()); });

  counter_->setFont(QtPanelStyle::font(16));
  applyColours();

  previous_->setToolTip(QString::fromUtf8(FindBarModel::kPreviousHelp));
  next_->setToolTip(QString::fromUtf8(FindBarModel::kNextHelp));
  connect(previous_, &QAbstractButton::clicked, this, [this] { controller_.step(-1); });
  connect(next_, &QAbstractButton::clicked, this, [this] { controller_.step(1); });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(18, 0, 8, 0);
  layout->setSpacing(10);
  layout->addWidget(icon_, 0, Qt::AlignVCenter);
  layout->addWidget(field_, 1, Qt::AlignVCenter);
  layout->addWidget(spinner_, 0, Qt::AlignVCenter);
  layout->addWidget(counter_, 0, Qt::AlignVCenter);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(2);
  buttons->addWidget(previous_);
  buttons->addWidget(next_);
  layout->addLayout(buttons);

  // Must come after the widgets are set up, because the constructor of QtObservation already calls
  // refresh() once. wasOpen_ is still false then, so a session that is already open takes the
  // focus.
  observation_ = new QtObservation(controller_, this, [this] { refresh(wasOpen_); });
}

void QtFindBar::render() { observation_->renderNow(); }

// `wasOpen` is a copy of the state at the previous render, so wasOpen_ can be overwritten here
// before the two are compared.
void QtFindBar::refresh(bool wasOpen) {
  FindBarModel model = FindBarModel::make(FindBarModel::input(controller_), localization_);
  QString query = QString::fromStdString(controller_.query());
  // setText() moves the cursor to the end and clears the selection, so equal text is left alone;
  // otherwise typing in the middle of the query would throw the cursor forward.
  if (field_->text() != query) field_->setText(query);
  spinner_->setVisible(model.showsSpinner);
  counter_->setText(QString::fromStdString(model.counterText));
  counter_->setVisible(!model.counterText.empty());
  previous_->setEnabled(model.buttonsEnabled);
  next_->setEnabled(model.buttonsEnabled);
  wasOpen_ = controller_.isOpen();
  // Only the step from closed to open takes the focus. Later renders of the same session leave it
  // where the user put it.
  if (wasOpen_ && !wasOpen) field_->setFocus(Qt::OtherFocusReason);
}

void QtFindBar::applyColours() {
  QPalette fieldPalette = field_->palette();
  // Lets the painted capsule show through the field.
  fieldPalette.setColor(QPalette::Base, Qt::transparent);
  fieldPalette.setColor(QPalette::Text, QtPanelStyle::primary(palette()));
  fieldPalette.setColor(QPalette::PlaceholderText, QtPanelStyle::tertiary(palette()));
  field_->setPalette(fieldPalette);
  QPalette counterPalette = counter_->palette();
  counterPalette.setColor(QPalette::WindowText, QtPanelStyle::secondary(palette()));
  counter_->setPalette(counterPalette);
}

// applyColours() changes only the children's palettes, so it does not send the bar another palette
// change.
void QtFindBar::changeEvent(QEvent* event) {
  // The colour scheme changed: the children's colours derive from it.
  if (event->type() == QEvent::PaletteChange) applyColours();
  QWidget::changeEvent(event);
}

void QtFindBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRectF bounds = rect();
  // Half the height as radius gives round ends: 24 for the fixed height of 48.
  QtPanelStyle::paintMaterial(painter, bounds, bounds.height() / 2, palette());
  QtPanelStyle::paintMagnifyingGlass(painter, icon_->geometry(),
                                     QtPanelStyle::secondary(palette()));
}

}  // namespace tarvolen
