/*
 * Stands in for the find panel by counting calls and tracking two flags, which change together:
 * showing or bringing to front sets both, ordering out clears both.
 */
#pragma once

#include <vector>

#include "search/FindPanelControl.h"

namespace tarvolen::fake {

// Records what the session asks of the panel.
class FakeFindPanel final : public FindPanelControl {
 public:
  void show() override {
    ++shows;
    visible = true;
    keyWindow = true;
  }
  void orderOut() override {
    ++orderOuts;
    visible = false;
    keyWindow = false;
  }
  void updateHeight(int suggestionCount) override { heights.push_back(suggestionCount); }
  void makeKeyAndOrderFront() override {
    ++bringsToFront;
    visible = true;
    keyWindow = true;
  }
  // Tests can assign keyWindow directly to simulate losing focus while the panel stays visible.
  bool isKeyWindow() override { return keyWindow; }

  int shows = 0;
  int orderOuts = 0;
  int bringsToFront = 0;
  std::vector<int> heights;
  bool visible = false;
  bool keyWindow = false;
};

}  // namespace tarvolen::fake
