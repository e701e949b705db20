#pragma once

#include <optional>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/ProcessID.h"
#include "platform/WindowServer.h"

namespace tarvolen::fake {

// Returns the configured raw list (or nothing) and records each request.
class FakeWindowServer final : public WindowServer {
 public:
  struct Request {
    std::uint32_t options = 0;
    std::uint32_t relativeToWindow = 0;
    bool operator==(const Request&) const = default;
  };

  std::optional<std::vector<WindowDescription>> copyWindowList(
      std::uint32_t options, std::uint32_t relativeToWindow) override;

  // An ordinary application window as the server describes it.
  static WindowDescription window(ProcessID pid, const Rect& bounds, std::int64_t layer = 0);
  // Sets the list to these windows, frontmost first.
  void setWindows(const std::vector<WindowDescription>& windows) { list = windows; }

  std::optional<std::vector<WindowDescription>> list = std::vector<WindowDescription>{};
  std::vector<Request> requests;
};

}  // namespace tarvolen::fake
