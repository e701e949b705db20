#pragma once

#include <memory>
#include <vector>

#include "backends/linux/X11Connection.h"
#include "platform/Screens.h"

namespace tarvolen::linux_backend {

// One monitor in root (global top-left) coordinates.
struct X11Monitor {
  DisplayID displayID = 0;
  Rect frame;
  Rect workArea;  // the frame minus panels and docks
  bool operator==(const X11Monitor&) const = default;
};

// The monitors RandR reports, the primary one first.
class X11Screens final : public Screens {
 public:
  explicit X11Screens(std::shared_ptr<X11Connection> connection, double backingScale = 1);

  std::vector<ScreenDescription> screens() override;
  // The same monitors in root coordinates; the whole root as one monitor without RandR.
  std::vector<X11Monitor> monitors();

 private:
  std::shared_ptr<X11Connection> x_;
  double backingScale_;
};

}  // namespace tarvolen::linux_backend
