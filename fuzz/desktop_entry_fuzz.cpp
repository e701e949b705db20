// Any bytes as a desktop entry, read in Turkish.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backends/linux/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvolen::linux_backend::readDesktopEntry(
      std::string(reinterpret_cast<const char*>(data), size), {"tr-TR", "en"});
  return 0;
}
