/*
 * Shows application names as bullet lines in a single label above a fixed note, and hides the
 * whole widget while the list is empty.
 */
#include "ui/qt/QtClosedApplicationsView.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "shell/PermissionState.h"
#include "ui/qt/QtShellStyle.h"

namespace tarvolen {

QtClosedApplicationsView::QtClosedApplicationsView(QWidget* parent) : QWidget(parent) {
  using Style = QtShellStyle;
  names_ = Style::label({}, Style::Text::headline, Style::Colour::primary);
  // Names come from other applications: never read as markup.
  names_->setTextFormat(Qt::PlainText);
  auto* note = Style::label(QString::fromUtf8(PermissionState::kClosedApplicationsNote),
                            Style::Text::callout, Style::Colour::secondary);
  note->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 0, 12, 0);
  layout->setSpacing(3);
  layout->addWidget(names_);
  layout->addWidget(note);
  // An explicitly hidden child stays hidden when its parent is shown, so nothing appears before
  // render() brings a name.
  setHidden(true);
}

void QtClosedApplicationsView::render(const std::vector<ClosedApplication>& applications) {
  QStringList lines;
  for (const auto& application : applications)
    lines << QString::fromUtf8("• ") + QString::fromStdString(application.name);
  // Replaces the whole text, so applications no longer in the list vanish; names A and B give two
  // lines, "• A" and "• B".
  names_->setText(lines.join('\n'));
  setHidden(applications.empty());
}

}  // namespace tarvolen
