#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ScreenCapture.h"
#include "recognition/OCRLine.h"

namespace tarvolen {

// The last recognition of every band of every display ever seen, each with the band's fingerprint
// taken just before it. Entries are only added or replaced; safe from any thread.
class OCRSearcherCache {
 public:
  struct Band {
    std::vector<std::uint8_t> fingerprint;  // empty: never read
    std::vector<OCRLine> lines;
    bool operator==(const Band&) const = default;
  };
  struct Cached {
    std::vector<Band> bands;  // top to bottom
    bool operator==(const Cached&) const = default;
  };

  // The one cache of the process.
  static OCRSearcherCache& shared();

  std::optional<Cached> lookup(DisplayID display) const;
  void store(DisplayID display, Cached entry);
  // Replaces one band of `count`; an entry of another band count is started afresh.
  void storeBand(DisplayID display, std::size_t index, std::size_t count, Band band);

 private:
  // Held only to copy an entry in or out, never across a capture or a recognition.
  mutable std::mutex cacheLock;
  std::map<DisplayID, Cached> entries_;
};

}  // namespace tarvolen
