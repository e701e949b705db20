#pragma once

#include <QWidget>
#include <functional>

#include "shell/OnboardingView.h"

class QLabel;
class QPushButton;

namespace tarvolen {

// One permission of the first-run window: a check mark when granted, else an "İzin Ver" button.
class QtPermissionRow final : public QWidget {
 public:
  QtPermissionRow(std::function<void()> action, QWidget* parent = nullptr);

  // `problem`: why the permission is missing, shown under the detail; empty for none.
  void render(const OnboardingView::PermissionRow& row, const std::string& problem);
  QLabel* problemLabel() const { return problem_; }
  bool isGranted() const { return granted_; }
  QPushButton* grantButton() const { return grant_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class Mark;
  Mark* mark_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* detail_ = nullptr;
  QLabel* problem_ = nullptr;
  QPushButton* grant_ = nullptr;
  bool granted_ = false;
};

}  // namespace tarvolen
