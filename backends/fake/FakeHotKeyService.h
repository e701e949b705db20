/*
 * Registration runs through fixed steps: the call is recorded, then a forced refusal, a
 * combination held elsewhere and a withheld handle are checked before a real handle is issued.
 * Only registrations that get a handle enter the active map, which key presses search before
 * passing the stored id to the installed handler.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/HotKeyService.h"

namespace tarvolen::fake {

// An in-memory hot-key registry: refuses what it is told to, and presses keys on demand.
class FakeHotKeyService final : public HotKeyService {
 public:
  struct Call {
    std::uint32_t keyCode = 0;
    std::uint32_t serviceModifiers = 0;
    EventHotKeyID id;
    bool operator==(const Call&) const = default;
  };

  void installHandler(PressedHandler handler) override {
    ++installCount;
    // One handler is kept, so a second install replaces the first; the count reveals it.
    handler_ = std::move(handler);
  }

  Registration registerHotKey(std::uint32_t keyCode, std::uint32_t serviceModifiers,
                              EventHotKeyID id) override {
    calls.push_back({keyCode, serviceModifiers, id});
    if (refusalStatus) return {*refusalStatus, std::nullopt};
    // Key code and modifiers must both match: with {49, 256} held, a request for 49 with 512 goes
    // on to the next check.
    for (const auto& [code, modifiers] : heldElsewhere)
      if (code == keyCode && modifiers == serviceModifiers) return {-9878, std::nullopt};
    // Status 0 but no handle: nothing enters active, so press cannot find this combination.
    if (withoutHandle) return {0, std::nullopt};
    Handle handle = nextHandle_++;
    active[handle] = {keyCode, serviceModifiers, id};
    return {0, handle};
  }

  void unregisterHotKey(Handle handle) override {
    // Recorded before the erase, so unknown and repeated handles show up here too.
    unregistered.push_back(handle);
    active.erase(handle);
  }

  bool isRegistered(std::uint32_t keyCode, std::uint32_t serviceModifiers) const {
    for (const auto& [handle, call] : active)
      if (call.keyCode == keyCode && call.serviceModifiers == serviceModifiers) return true;
    return false;
  }

  // Presses every active registration of the combination; false when none is registered.
  bool press(std::uint32_t keyCode, std::uint32_t serviceModifiers) {
    bool any = false;
    for (auto& [handle, call] : active)
      if (call.keyCode == keyCode && call.serviceModifiers == serviceModifiers) {
        deliver(call.id);
        any = true;
      }
    return any;
  }
  // Goes straight to the handler without consulting active, so an id that was never registered can
  // be delivered as well.
  void deliver(EventHotKeyID id) {
    if (handler_) handler_(id);
  }

  std::optional<std::int32_t> refusalStatus;
  // Combinations (key code, service modifiers) another client holds.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> heldElsewhere;
  bool withoutHandle = false;
  int installCount = 0;
  std::vector<Call> calls;
  std::vector<Handle> unregistered;
  std::map<Handle, Call> active;

 private:
  PressedHandler handler_;
  Handle nextHandle_ = 100;
};

}  // namespace tarvolen::fake
