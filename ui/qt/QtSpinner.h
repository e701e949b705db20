#pragma once

#include <QTimer>
#include <QWidget>

namespace tarvolen {

// A small indeterminate progress spinner: twelve spokes fading round while it is shown.
class QtSpinner final : public QWidget {
 public:
  static constexpr int kSize = 16;
  explicit QtSpinner(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {kSize, kSize}; }
  bool isAnimating() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  int phase_ = 0;
};

}  // namespace tarvolen
