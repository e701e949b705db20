#include "recognition/OCRSearcherCache.h"

#include <utility>

#include "runtime/SharedInstance.h"

namespace tarvolen {

OCRSearcherCache& OCRSearcherCache::shared() {
  return SharedInstance<OCRSearcherCache>::get([] { return new OCRSearcherCache; });
}

std::optional<OCRSearcherCache::Cached> OCRSearcherCache::lookup(DisplayID display) const {
  std::lock_guard lock(cacheLock);
  auto it = entries_.find(display);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void OCRSearcherCache::store(DisplayID display, Cached entry) {
  std::lock_guard lock(cacheLock);
  entries_.insert_or_assign(display, std::move(entry));
}

}  // namespace tarvolen
