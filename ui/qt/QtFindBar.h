#pragma once

#include <QWidget>

#include "platform/Localization.h"

class QLabel;
class QLineEdit;

namespace tarvolen {

class FindController;
class QtObservation;
class QtSpinner;
class QtSymbolButton;

// The find bar: magnifying glass, query field, spinner while scanning, hit counter and the
// previous/next buttons on a translucent capsule, 510 × 48. Everything shown is read from the
// controller on each change; edits and clicks go back to it.
class QtFindBar final : public QWidget {
 public:
  static constexpr int kWidth = 510;
  static constexpr int kHeight = 48;

  QtFindBar(FindController& controller, Localization& localization, QWidget* parent = nullptr);

  QLineEdit* queryField() const { return field_; }
  QtSpinner* spinner() const { return spinner_; }
  QLabel* counter() const { return counter_; }
  QtSymbolButton* previousButton() const { return previous_; }
  QtSymbolButton* nextButton() const { return next_; }
  // Re-renders now instead of at the next turn of the event loop.
  void render();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyColours();
  void refresh(bool wasOpen);

  FindController& controller_;
  Localization& localization_;
  QWidget* icon_;
  QLineEdit* field_;
  QtSpinner* spinner_;
  QLabel* counter_;
  QtSymbolButton* previous_;
  QtSymbolButton* next_;
  QtObservation* observation_ = nullptr;
  bool wasOpen_ = false;  // to take the focus when a session opens
};

}  // namespace tarvolen
