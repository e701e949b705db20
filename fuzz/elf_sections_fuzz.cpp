// Any bytes as an executable whose resource sections and read-only data are read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backends/linux/ElfSections.h"
#include "backends/linux/XfceSettingsSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string image(reinterpret_cast<const char*>(data), size);
  (void)tarvolen::linux_backend::readElfSections(image, ".gresource.");
  for (const auto& section : tarvolen::linux_backend::readElfSections(image, ".rodata"))
    (void)tarvolen::linux_backend::XfceSettingsSource::builderDocuments(section.bytes);
  return 0;
}
