/*
 * Draws the suggestion list and keeps its row widgets in step with the find controller. The
 * observation calls refresh(), which turns the controller's hits and selection into row values,
 * adds or removes widgets until the counts match, hands each widget its value and lays the list
 * out. A click goes back to the controller with the entry the row then holds. The list rectangle
 * is computed from the number of row widgets, so layout and painting rely on that vector being up
 * to date.
 */
#include "ui/qt/QtSettingsSuggestions.h"

#include <QPainter>

#include "search/FindController.h"
#include "ui/qt/QtObservation.h"
#include "ui/qt/QtPanelStyle.h"

namespace tarvolen {

namespace {

using Model = SettingsSuggestionsModel;
constexpr int kSymbolSize = 16;

QFont titleFont() { return QtPanelStyle::font(static_cast<int>(Model::titleFontSize)); }
QFont paneFont() { return QtPanelStyle::font(static_cast<int>(Model::paneFontSize)); }

}  // namespace

QtSuggestionRow::QtSuggestionRow(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);  // the keyboard stays in the query field
  setFixedHeight(static_cast<int>(Model::rowHeight));
}

void QtSuggestionRow::setRow(SettingsSuggestionRow row) {
  // An unchanged row is not repainted; a refresh hands every row its value, even when only the
  // selection moved.
  if (row == row_) return;
  row_ = std::move(row);
  setAccessibleName(QString::fromStdString(row_.title));
  update();
}

QRect QtSuggestionRow::textRect() const {
  // Room for the gear: the padding, 16 for the symbol and the gap after it.
  int left = static_cast<int>(Model::rowHorizontalPadding + kSymbolSize + Model::symbolSpacing);
  return QRect(left, 0, width() - left - static_cast<int>(Model::rowHorizontalPadding), height());
}

QString QtSuggestionRow::shownTitle() const {
  // Cutting in the middle keeps both the start and the end of a long label readable.
  return QFontMetrics(titleFont())
      .elidedText(QString::fromStdString(row_.title), Qt::ElideMiddle, textRect().width());
}

void QtSuggestionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (row_.isSelected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QtPanelStyle::selection(palette()));
    painter.drawRoundedRect(QRectF(rect()), Model::rowCornerRadius, Model::rowCornerRadius);
  }
  // Centred vertically: in a row 50 high the gear starts at (50 - 16) / 2 = 17.
  QRectF symbol(Model::rowHorizontalPadding, (height() - kSymbolSize) / 2.0, kSymbolSize,
                kSymbolSize);
  QtPanelStyle::paintGear(painter, symbol, QtPanelStyle::secondary(palette()));

  // Two lines, 1 apart, centred as a block.
  QRect text = textRect();
  QFontMetrics titleMetrics(titleFont());
  QFontMetrics paneMetrics(paneFont());
  int block = titleMetrics.height() + static_cast<int>(Model::lineSpacing) + paneMetrics.height();
  int top = (height() - block) / 2;
  painter.setFont(titleFont());
  painter.setPen(QtPanelStyle::primary(palette()));
  painter.drawText(QRect(text.left(), top, text.width(), titleMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
  painter.setFont(paneFont());
  painter.setPen(QtPanelStyle::secondary(palette()));
  QString pane =
      paneMetrics.elidedText(QString::fromStdString(row_.paneLine), Qt::ElideRight, text.width());
  painter.drawText(
      QRect(text.left(), top + titleMetrics.height() + static_cast<int>(Model::lineSpacing),
            text.width(), paneMetrics.height()),
      Qt::AlignLeft | Qt::AlignVCenter, pane);
}

QtSettingsSuggestions::QtSettingsSuggestions(FindController& controller, Localization& localization,
                                             QWidget* parent)
    : QWidget(parent), controller_(controller), model_(localization) {
  observation_ = new QtObservation(controller_, this, [this] { refresh(); });
}

void QtSettingsSuggestions::render() { observation_->renderNow(); }

QRect QtSettingsSuggestions::listRect() const {
  int h = static_cast<int>(Model::height(rows_.size()));
  return QRect(0, height() - h, width(), h);
}

void QtSettingsSuggestions::refresh() {
  auto rows = model_.rows(controller_.settingsHits(), controller_.selectedSettingsHit());
  // Surplus widgets go from the end; the remaining ones are reused with their click connections
  // and only get new values.
  while (rows_.size() > rows.size()) {
    delete rows_.back();
    rows_.pop_back();
  }
  while (rows_.size() < rows.size()) {
    auto* row = new QtSuggestionRow(this);
    // The row's entry at the time of the click, whichever row the keyboard selection marks.
    connect(row, &QAbstractButton::clicked, this,
            [this, row] { controller_.openSettingsEntry(row->row().entry); });
    rows_.push_back(row);
  }
  // Both vectors have the same length from here on, so the index is valid in each.
  for (std::size_t i = 0; i < rows.size(); ++i) rows_[i]->setRow(std::move(rows[i]));
  layoutRows();
  // Qt leaves a child hidden when it is created under an already visible parent, so new rows need
  // an explicit show.
  for (auto* row : rows_) row->show();
  setVisible(!rows_.empty());
  // The background follows the row count, which can change while the widget keeps its size.
  QWidget::update();
}

void QtSettingsSuggestions::layoutRows() {
  QRect list = listRect();
  int padding = static_cast<int>(Model::listPadding);
  int y = list.top() + padding;
  for (auto* row : rows_) {
    // The rows touch each other: with rows 50 high, each top lies 50 below the previous one.
    row->setGeometry(list.left() + padding, y, list.width() - 2 * padding,
                     static_cast<int>(Model::rowHeight));
    y += static_cast<int>(Model::rowHeight);
  }
}

// The list hangs from the bottom edge, so a new height moves every row.
void QtSettingsSuggestions::resizeEvent(QResizeEvent*) { layoutRows(); }

void QtSettingsSuggestions::paintEvent(QPaintEvent*) {
  if (rows_.empty()) return;
  QPainter painter(this);
  QtPanelStyle::paintMaterial(painter, listRect(), Model::listCornerRadius, palette());
}

}  // namespace tarvolen
