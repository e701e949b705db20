#pragma once

#include <vector>

#include "platform/MouseEvents.h"

namespace tarvolen::fake {

// Records every posted event; can refuse to create them.
class FakeMouseEvents final : public MouseEvents {
 public:
  struct Event {
    MouseEventType type;
    Point location;
    bool operator==(const Event&) const = default;
  };

  bool post(MouseEventType type, Point location) override {
    if (!createsEvents) return false;
    posted.push_back({type, location});
    return true;
  }

  bool createsEvents = true;
  std::vector<Event> posted;
};

}  // namespace tarvolen::fake
