#pragma once

#include <memory>

#include "backends/linux/X11Connection.h"
#include "platform/MouseEvents.h"

namespace tarvolen::linux_backend {

// Left-button events through XTest: the pointer moves to the point, then the button changes.
class X11MouseEvents final : public MouseEvents {
 public:
  explicit X11MouseEvents(std::shared_ptr<X11Connection> connection);
  bool post(MouseEventType type, Point location) override;

 private:
  std::shared_ptr<X11Connection> x_;
  bool hasXTest_ = false;
};

}  // namespace tarvolen::linux_backend
