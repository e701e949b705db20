/*
 * Returns the test's window list whatever the options, which are recorded but do not filter it.
 */
#include "backends/fake/FakeWindowServer.h"

namespace tarvolen::fake {

std::optional<std::vector<WindowDescription>> FakeWindowServer::copyWindowList(
    std::uint32_t options, std::uint32_t relativeToWindow) {
  requests.push_back({options, relativeToWindow});
  return list;
}

// Builds an entry for that list, fully opaque, with the bounds nested as their own dictionary.
// Other keys have to be added to the result.
WindowDescription FakeWindowServer::window(ProcessID pid, const Rect& bounds, std::int64_t layer) {
  return {
      {kCGWindowOwnerPID, std::int64_t{pid}},
      {kCGWindowLayer, layer},
      {kCGWindowAlpha, 1.0},
      {kCGWindowBounds, WindowDictionary{{"X", bounds.origin.x},
                                         {"Y", bounds.origin.y},
                                         {"Width", bounds.size.width},
                                         {"Height", bounds.size.height}}},
  };
}

}  // namespace tarvolen::fake
