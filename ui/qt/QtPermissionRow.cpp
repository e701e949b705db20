/*
 * Shows one permission as a card with a status mark, a title, a detail text, an optional problem
 * text and a button to grant it. The constructor builds the widgets with their fixed look and ties
 * the button to the caller's action; render() then fills in the texts and the granted state, and
 * can be called again whenever that state changes. Clicking runs the action but does not alter the
 * row, which changes when render() is next called.
 */
#include "ui/qt/QtPermissionRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt/QtPanelStyle.h"
#include "ui/qt/QtShellStyle.h"

namespace tarvolen {

// A filled circle with a check mark in green, or a dashed circle in the secondary colour.
class QtPermissionRow::Mark final : public QWidget {
 public:
  explicit Mark(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }
  void setGranted(bool granted) {
    granted_ = granted;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fixed 22 by 22 size leaves a box of 18 by 18. The tick's points are fractions of that:
    // the first lies at about 4.9 and 9.4 from its corner.
    QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (granted_) {
      QtShellStyle::setColour(this, QtShellStyle::Colour::green);
      painter.setPen(Qt::NoPen);
      painter.setBrush(palette().color(QPalette::WindowText));
      painter.drawEllipse(box);
      QPen tick(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      painter.setPen(tick);
      double s = box.width();
      QPointF points[] = {box.topLeft() + QPointF(s * 0.27, s * 0.52),
                          box.topLeft() + QPointF(s * 0.44, s * 0.69),
                          box.topLeft() + QPointF(s * 0.74, s * 0.33)};
      painter.drawPolyline(points, 3);
    } else {
      QPen dashes(QtPanelStyle::secondary(palette()), 1.8, Qt::CustomDashLine, Qt::RoundCap);
      // Dash lengths count in pen widths: 1.6 times 1.8 is a dash of 2.88, and 2.2 times 1.8 a gap
      // of 3.96. The round caps take 0.9 from each end of the gap, leaving about 2.2 open.
      dashes.setDashPattern({1.6, 2.2});
      painter.setPen(dashes);
      painter.setBrush(Qt::NoBrush);
      // Pulled in by 1 because half of the 1.8 pen falls outside the outline; the stroke thus
      // stays within the box.
      painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    }
  }

 private:
  bool granted_ = false;
};

QtPermissionRow::QtPermissionRow(std::function<void()> action, QWidget* parent) : QWidget(parent) {
  mark_ = new Mark(this);
  title_ = QtShellStyle::label({}, QtShellStyle::Text::headline, QtShellStyle::Colour::primary);
  detail_ = QtShellStyle::label({}, QtShellStyle::Text::callout, QtShellStyle::Colour::secondary);
  problem_ = QtShellStyle::label({}, QtShellStyle::Text::callout, QtShellStyle::Colour::red);
  grant_ = new QPushButton(QString::fromUtf8(OnboardingView::kGrant), this);
  grant_->setAutoDefault(false);
  // The connection owns the action and ends with the row. The action must not be empty, since
  // calling an empty std::function throws.
  connect(grant_, &QPushButton::clicked, this, [action = std::move(action)] { action(); });

  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(title_);
  texts->addWidget(detail_);
  texts->addWidget(problem_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(12);
  layout->addWidget(mark_, 0, Qt::AlignTop);
  // The stretch of 1 gives spare width to the texts, while the mark and the button keep to the top
  // of a tall row. Adding the layout also makes the row the parent of the labels, which are then
  // deleted with it.
  layout->addLayout(texts, 1);
  layout->addWidget(grant_, 0, Qt::AlignTop);
}

void QtPermissionRow::render(const OnboardingView::PermissionRow& row, const std::string& problem) {
  granted_ = row.granted;
  title_->setText(QString::fromStdString(row.title));
  detail_->setText(QString::fromStdString(row.detail));
  mark_->setGranted(row.granted);
  grant_->setVisible(!row.granted);
  problem_->setText(QString::fromStdString(problem));
  // A problem text passed for a granted permission stays hidden, as does an empty one, which would
  // otherwise still take up a line.
  problem_->setVisible(!row.granted && !problem.empty());
}

void QtPermissionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = QtPanelStyle::primary(palette());
  // Comes to an alpha of 0.09. Being based on the text colour, the fill darkens a light window and
  // lightens a dark one.
  fill.setAlphaF(0.1f * 0.5f + 0.04f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace tarvolen
