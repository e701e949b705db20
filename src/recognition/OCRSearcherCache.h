#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ScreenCapture.h"
#include "recognition/OCRLine.h"

namespace tarvolen {

// The last full recognition of every display ever seen, with the fingerprint taken just before it.
// Entries are only added or replaced; safe from any thread.
class OCRSearcherCache {
 public:
  struct Cached {
    std::vector<std::uint8_t> fingerprint;
    std::vector<OCRLine> lines;
    bool operator==(const Cached&) const = default;
  };

  // The one cache of the process.
  static OCRSearcherCache& shared();

  std::optional<Cached> lookup(DisplayID display) const;
  void store(DisplayID display, Cached entry);

 private:
  // Held only to copy an entry in or out, never across a capture or a recognition.
  mutable std::mutex cacheLock;
  std::map<DisplayID, Cached> entries_;
};

}  // namespace tarvolen
