/*
 * Keeps the last reading of each display in one map behind one mutex. Lookups hand out copies, so
 * a reader's snapshot stays as it was while other threads replace bands.
 */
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

void OCRSearcherCache::storeBand(DisplayID display, std::size_t index, std::size_t count,
                                 Band band) {
  if (index >= count) return;
  std::lock_guard lock(cacheLock);
  // Creates an empty entry for a new display. Going from 8 bands to 10 discards all 8 old
  // readings, fingerprints included.
  auto& bands = entries_[display].bands;
  if (bands.size() != count) bands.assign(count, Band{});
  bands[index] = std::move(band);
}

}  // namespace tarvolen
