#pragma once

#include <QAbstractButton>

namespace tarvolen {

// A plain 32 × 32 button showing a chevron; secondary when enabled, tertiary when not.
class QtSymbolButton final : public QAbstractButton {
 public:
  enum class Symbol { chevronUp, chevronDown };
  QtSymbolButton(Symbol symbol, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {32, 32}; }
  Symbol symbol() const { return symbol_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Symbol symbol_;
};

}  // namespace tarvolen
