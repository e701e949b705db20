/*
 * Replaces real overlay windows with recorders, so that tests can check which calls the overlay
 * made and in what order. The factory numbers each window as it makes it, and all windows write to
 * the factory's one log, as in "front 0". A window keeps a reference to its factory and takes
 * itself off the live list when destroyed, so the factory must outlive its windows.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/OverlayWindow.h"

namespace tarvolen::fake {

// Declared ahead because the two classes refer to each other; the window functions that use the
// factory's members are defined after both.
class FakeOverlayWindows;

// Records what the overlay does to it in the factory's log, tagged with its number.
class FakeOverlayWindow final : public OverlayWindow {
 public:
  FakeOverlayWindow(FakeOverlayWindows& owner, int number, Rect frame, bool hasView);
  ~FakeOverlayWindow() override;

  Rect frame() const override { return frame_; }
  // Null for a window made without a view, which the overlay must cope with.
  HighlightView* highlightView() override { return view_ ? &*view_ : nullptr; }
  void setNeedsDisplay() override { note("display"); }
  void orderFront() override {
    isFront = true;
    note("front");
  }
  void orderOut() override {
    isFront = false;
    note("out");
  }

  bool isFront = false;
  std::optional<HighlightView> view_;

 private:
  void note(const std::string& what);

  FakeOverlayWindows& owner_;
  int number_;
  Rect frame_;
};

class FakeOverlayWindows final : public OverlayWindows {
 public:
  std::unique_ptr<OverlayWindow> makeWindow(const Rect& displayFrame) override {
    // The number is taken before the count rises, so the first window is 0. Numbers are not
    // reused, which tells a rebuilt window from a kept one.
    auto window =
        std::make_unique<FakeOverlayWindow>(*this, made++, displayFrame, !makeWithoutView);
    // Only a plain pointer is kept; the caller owns the window.
    live.push_back(window.get());
    return window;
  }

  int made = 0;
  // Read when a window is made, so it must be set before the overlay's first update.
  bool makeWithoutView = false;
  std::vector<FakeOverlayWindow*> live;  // in the order they were made
  std::vector<std::string> log;
};

inline FakeOverlayWindow::FakeOverlayWindow(FakeOverlayWindows& owner, int number, Rect frame,
                                            bool hasView)
    : owner_(owner), number_(number), frame_(frame) {
  if (hasView) view_.emplace(frame.size);
}

inline FakeOverlayWindow::~FakeOverlayWindow() {
  auto& live = owner_.live;
  // The remaining windows keep their order, so an index into live still follows the order of
  // making.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

inline void FakeOverlayWindow::note(const std::string& what) {
  owner_.log.push_back(what + " " + std::to_string(number_));
}

}  // namespace tarvolen::fake
