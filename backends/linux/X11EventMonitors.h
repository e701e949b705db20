#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/EventMonitors.h"
#include "runtime/DispatchQueue.h"

namespace tarvolen::linux_backend {

// Scroll-wheel events of every device (XInput 2.2 raw button events 4-7 on the root), watched on a
// thread of its own with its own connection so that nothing else reads its events; handlers run on
// the main queue.
class X11EventMonitors final : public EventMonitors {
 public:
  X11EventMonitors(DispatchQueue& mainQueue, const char* displayName = nullptr);
  ~X11EventMonitors() override;

  std::optional<Token> addGlobalScrollMonitor(std::function<void()> handler) override;
  void removeMonitor(Token token) override;

 private:
  struct Handlers {
    std::mutex mutex;
    std::map<Token, std::function<void()>> byToken;
  };
  bool startWatching();
  void stopWatching();
  void watch(int wakeFd);

  DispatchQueue& main_;
  std::optional<std::string> displayName_;
  std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
  Token nextToken_ = 1;
  std::mutex threadMutex_;
  std::thread thread_;
  int wakePipe_[2] = {-1, -1};
  void* connection_ = nullptr;  // the watcher's xcb_connection_t
  int xinputOpcode_ = 0;
};

}  // namespace tarvolen::linux_backend
