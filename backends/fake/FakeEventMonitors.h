#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/EventMonitors.h"

namespace tarvolen::fake {

// Global scroll monitors that a test fires by hand.
class FakeEventMonitors final : public EventMonitors {
 public:
  std::optional<Token> addGlobalScrollMonitor(std::function<void()> handler) override;
  void removeMonitor(Token token) override;

  // Delivers one scroll-wheel event to every installed monitor.
  void scroll();
  std::size_t installedCount() const { return handlers_.size(); }

  bool refuses = false;
  int addCount = 0;
  std::vector<Token> removed;

 private:
  std::map<Token, std::function<void()>> handlers_;
  Token next_ = 1;
};

}  // namespace tarvolen::fake
