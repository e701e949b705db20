/*
 * Registers key combinations with the hot-key service and keeps a handler for each under its own
 * number. A press enters through one service callback, crosses to the main queue as that number,
 * and fire() looks the handler up there. Handles and handlers are added together and cleared
 * together.
 */
#include "shortcuts/HotKeyCenter.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "runtime/MainThread.h"
#include "runtime/SharedInstance.h"

namespace tarvolen {

HotKeyCenter::HotKeyCenter(HotKeyService& service, DispatchQueue& mainQueue, SystemLog& log)
    : service_(service), mainQueue_(mainQueue), log_(log) {}

HotKeyCenter::~HotKeyCenter() { *self_ = nullptr; }

void HotKeyCenter::configureShared(HotKeyService& service, DispatchQueue& mainQueue,
                                   SystemLog& log) {
  SharedInstance<HotKeyCenter>::configure(
      [&service, &mainQueue, &log] { return new HotKeyCenter(service, mainQueue, log); });
}

HotKeyCenter& HotKeyCenter::shared() { return SharedInstance<HotKeyCenter>::get(); }

bool HotKeyCenter::registerHotKey(const HotKey& hotKey, std::function<void()> handler) {
  MainThread::check("HotKeyCenter::registerHotKey");
  // One callback serves every registration, so it is installed with the first and stays in place
  // through unregisterAll().
  if (!installed_) {
    installed_ = true;
    std::weak_ptr<HotKeyCenter*> weak = self_;
    DispatchQueue* queue = &mainQueue_;
    service_.installHandler([weak, queue](EventHotKeyID pressed) {
      queue->async([weak, id = pressed.id] {
        if (auto self = weak.lock(); self && *self) (*self)->fire(id);
      });
    });
  }
  // A refused registration uses up its number too, and unregisterAll() does not restart the count:
  // if 1 is taken and 2 refused, the next is 3. A press still queued from before unregisterAll()
  // therefore finds no newer handler under its number.
  std::uint32_t id = nextID_++;
  auto result = service_.registerHotKey(hotKey.keyCode, hotKeyServiceModifiers(hotKey.modifiers),
                                        EventHotKeyID{kSignature, id});
  if (result.status == 0 && result.handle) {
    refs_.push_back(*result.handle);
    handlers_[id] = std::move(handler);
    return true;
  }
  std::string line = "Tarvolen: could not register hotkey " + hotKey.display + " (" +
                     std::to_string(result.status) + ")";
  std::fprintf(stderr, "%s\n", line.c_str());
  log_.write(line);
  return false;
}

void HotKeyCenter::unregisterAll() {
  MainThread::check("HotKeyCenter::unregisterAll");
  for (auto handle : refs_) service_.unregisterHotKey(handle);
  refs_.clear();
  handlers_.clear();
}

void HotKeyCenter::fire(std::uint32_t id) {
  MainThread::check("HotKeyCenter::fire");
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return;
  // A copy: the handler may unregister everything while it runs.
  auto handler = it->second;
  handler();
}

}  // namespace tarvolen
