/*
 * Stores scroll handlers under increasing tokens and calls them in that order when a test fires a
 * scroll.
 */
#include "backends/fake/FakeEventMonitors.h"

namespace tarvolen::fake {

std::optional<EventMonitors::Token> FakeEventMonitors::addGlobalScrollMonitor(
    std::function<void()> handler) {
  // Refused attempts count too.
  ++addCount;
  if (refuses) return std::nullopt;
  Token token = next_++;
  handlers_.emplace(token, std::move(handler));
  return token;
}

// The token is recorded even if no such monitor is installed.
void FakeEventMonitors::removeMonitor(Token token) {
  removed.push_back(token);
  handlers_.erase(token);
}

void FakeEventMonitors::scroll() {
  // Copy: a handler may remove its monitor.
  auto handlers = handlers_;
  for (auto& [token, handler] : handlers) handler();
}

}  // namespace tarvolen::fake
