#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/HotKeyService.h"
#include "platform/SystemLog.h"
#include "runtime/DispatchQueue.h"
#include "shortcuts/HotKey.h"

namespace tarvolen {

// The process-wide registry of global hot keys (main thread). Handlers run on the main queue, after
// the key event that triggered them has been handled.
class HotKeyCenter {
 public:
  // The fixed signature half of every identifier pair ("TRVL"); never compared.
  static constexpr std::uint32_t kSignature = 0x5452564C;

  HotKeyCenter(HotKeyService& service, DispatchQueue& mainQueue, SystemLog& log);
  ~HotKeyCenter();
  HotKeyCenter(const HotKeyCenter&) = delete;
  HotKeyCenter& operator=(const HotKeyCenter&) = delete;

  // Once, before the first `shared()` (see SharedInstance).
  static void configureShared(HotKeyService& service, DispatchQueue& mainQueue, SystemLog& log);
  static HotKeyCenter& shared();

  // Whether the service took the combination; a refusal is logged and nothing is kept for it.
  bool registerHotKey(const HotKey& hotKey, std::function<void()> handler);
  void unregisterAll();
  // Runs the handler stored under `id`, if any.
  void fire(std::uint32_t id);

  std::uint32_t nextID() const { return nextID_; }
  std::size_t registrationCount() const { return refs_.size(); }

 private:
  HotKeyService& service_;
  DispatchQueue& mainQueue_;
  SystemLog& log_;
  std::vector<HotKeyService::Handle> refs_;
  std::map<std::uint32_t, std::function<void()>> handlers_;
  std::uint32_t nextID_ = 1;
  bool installed_ = false;
  // Presses queued before the registry goes away find it gone.
  std::shared_ptr<HotKeyCenter*> self_ = std::make_shared<HotKeyCenter*>(this);
};

}  // namespace tarvolen
