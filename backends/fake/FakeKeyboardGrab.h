#pragma once

#include <vector>

#include "platform/KeyboardGrab.h"

namespace tarvolen::fake {

// Keeps what a catcher holds, and the keys it sent on.
class FakeKeyboardGrab final : public KeyboardGrab {
 public:
  bool grabKeyboard(std::uint32_t time) override {
    grabTimes.push_back(time);
    if (refusesKeyboard) return false;
    holdsKeyboard = true;
    return true;
  }
  void releaseKeyboard() override {
    ++keyboardReleases;
    holdsKeyboard = false;
  }
  void grabEscape() override { holdsEscape = true; }
  void releaseEscape() override { holdsEscape = false; }
  bool sendToFocus(const std::vector<CaughtKey>& keys) override {
    if (!focusIsOurs) return false;
    // Sent while the keyboard is still held, or after: the order matters to the catcher's caller.
    for (const auto& key : keys) sent.push_back({key, holdsKeyboard});
    return true;
  }

  bool sendMarker() override {
    if (!focusIsOurs) return false;
    ++markers;
    return true;
  }
  void sendToFormerFocus(const std::vector<CaughtKey>& keys) override {
    sentToFormerFocus.insert(sentToFormerFocus.end(), keys.begin(), keys.end());
  }

  struct Sent {
    CaughtKey key;
    bool whileHeld = false;
  };
  bool refusesKeyboard = false;
  bool focusIsOurs = true;
  bool holdsKeyboard = false;
  bool holdsEscape = false;
  int keyboardReleases = 0;
  int markers = 0;
  std::vector<std::uint32_t> grabTimes;
  std::vector<Sent> sent;
  std::vector<CaughtKey> sentToFormerFocus;
};

}  // namespace tarvolen::fake
