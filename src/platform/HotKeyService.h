#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tarvolen {

// The identifier pair a hot key is registered with: the application's signature and its number.
struct EventHotKeyID {
  std::uint32_t signature = 0;
  std::uint32_t id = 0;
  bool operator==(const EventHotKeyID&) const = default;
};

// Hot-key service modifier bits (as opposed to the key-event modifier-flag bits the logic stores).
inline constexpr std::uint32_t kHotKeyServiceCommand = 0x100;
inline constexpr std::uint32_t kHotKeyServiceShift = 0x200;
inline constexpr std::uint32_t kHotKeyServiceOption = 0x800;
inline constexpr std::uint32_t kHotKeyServiceControl = 0x1000;

// The system's global hot-key registry (main thread).
class HotKeyService {
 public:
  using Handle = std::uint64_t;
  struct Registration {
    std::int32_t status = 0;  // 0 is success
    std::optional<Handle> handle;
  };
  // Called on the main event loop for every press of a registered key, with the pair it was
  // registered with; the pair is zero when the event could not be read.
  using PressedHandler = std::function<void(EventHotKeyID)>;

  virtual ~HotKeyService() = default;
  // Installs the application-wide handler for hot-key-pressed events.
  virtual void installHandler(PressedHandler handler) = 0;
  virtual Registration registerHotKey(std::uint32_t keyCode, std::uint32_t serviceModifiers,
                                      EventHotKeyID id) = 0;
  virtual void unregisterHotKey(Handle handle) = 0;
};

}  // namespace tarvolen
