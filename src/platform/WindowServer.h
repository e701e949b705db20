#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvolen {

// The keys and options of the window server's window list, as the platform spells them.
inline constexpr const char* kCGWindowOwnerPID = "kCGWindowOwnerPID";
inline constexpr const char* kCGWindowLayer = "kCGWindowLayer";
inline constexpr const char* kCGWindowAlpha = "kCGWindowAlpha";
inline constexpr const char* kCGWindowBounds = "kCGWindowBounds";
inline constexpr const char* kCGWindowOwnerName = "kCGWindowOwnerName";
inline constexpr const char* kCGWindowNumber = "kCGWindowNumber";
// The inside of the window manager's decoration, where a platform draws one around the window; a
// rectangle dictionary like kCGWindowBounds.
inline constexpr const char* kTarvolenWindowContentBounds = "TarvolenWindowContentBounds";

inline constexpr std::uint32_t kCGWindowListOptionOnScreenOnly = 1;
inline constexpr std::uint32_t kCGWindowListExcludeDesktopElements = 16;

// A rectangle's dictionary form: "X", "Y", "Width", "Height".
using WindowDictionary = std::map<std::string, double>;
// One raw field of a window description; its type is whatever the server sent.
using WindowField = std::variant<std::int64_t, double, bool, std::string, WindowDictionary>;
// One window as the server describes it; fields may be missing or of an unexpected type.
using WindowDescription = std::map<std::string, WindowField>;

class WindowServer {
 public:
  virtual ~WindowServer() = default;
  // Frontmost first; nothing when the list is unavailable.
  virtual std::optional<std::vector<WindowDescription>> copyWindowList(
      std::uint32_t options, std::uint32_t relativeToWindow) = 0;
};

}  // namespace tarvolen
