#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "panel/SettingsSuggestionsModel.h"

namespace tarvolen {

class FindController;
class QtObservation;

// One suggestion: gear, the setting's label (shortened in the middle) and its pane, 50 high;
// tinted with the accent colour while it is the keyboard selection.
class QtSuggestionRow final : public QAbstractButton {
 public:
  explicit QtSuggestionRow(QWidget* parent = nullptr);
  void setRow(SettingsSuggestionRow row);
  const SettingsSuggestionRow& row() const { return row_; }
  // The label as drawn at the row's width.
  QString shownTitle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect textRect() const;
  SettingsSuggestionRow row_;
};

// The settings suggestions above the find bar. The widget spans the panel above the bar; the list
// sits at its bottom edge, so it grows upwards with the panel. Hidden without suggestions.
class QtSettingsSuggestions final : public QWidget {
 public:
  QtSettingsSuggestions(FindController& controller, Localization& localization,
                        QWidget* parent = nullptr);

  const std::vector<QtSuggestionRow*>& rows() const { return rows_; }
  // The list's own rectangle inside the widget.
  QRect listRect() const;
  void render();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void layoutRows();

  FindController& controller_;
  SettingsSuggestionsModel model_;
  std::vector<QtSuggestionRow*> rows_;
  QtObservation* observation_ = nullptr;
};

}  // namespace tarvolen
