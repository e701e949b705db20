#pragma once

#include <map>
#include <optional>
#include <utility>

#include "platform/KeyTap.h"

namespace tarvolen::fake {

// A key tap that the test types into; an event no tap drops reaches the "target application".
class FakeKeyTap final : public KeyTap {
 public:
  std::optional<Token> create(Callback callback) override {
    ++createCount;
    if (refuse) return std::nullopt;
    Token t = next_++;
    taps_[t] = Tap{std::move(callback), false};
    return t;
  }
  void setEnabled(Token tap, bool enabled) override {
    auto it = taps_.find(tap);
    if (it != taps_.end()) it->second.enabled = enabled;
  }
  void remove(Token tap) override { taps_.erase(tap); }

  // Runs the event through every enabled tap; pass when none drops it.
  TapDisposition send(const TapEvent& event) {
    for (auto& [token, tap] : taps_) {
      if (!tap.enabled && event.type == TapEventType::keyDown) continue;
      if (tap.callback(event) == TapDisposition::drop) return TapDisposition::drop;
    }
    return TapDisposition::pass;
  }
  TapDisposition keyDown(std::uint32_t keyCode, std::optional<KeyEvent> converted) {
    return send({TapEventType::keyDown, keyCode, std::move(converted)});
  }
  // The system switching taps off, as it does with a slow callback.
  void disableAll() {
    for (auto& [token, tap] : taps_) tap.enabled = false;
  }

  std::size_t tapCount() const { return taps_.size(); }
  bool isEnabled(Token t) const {
    auto it = taps_.find(t);
    return it != taps_.end() && it->second.enabled;
  }
  bool allEnabled() const {
    for (auto& [token, tap] : taps_)
      if (!tap.enabled) return false;
    return true;
  }

  bool refuse = false;
  int createCount = 0;

 private:
  struct Tap {
    Callback callback;
    bool enabled;
  };
  std::map<Token, Tap> taps_;
  Token next_ = 1;
};

}  // namespace tarvolen::fake
