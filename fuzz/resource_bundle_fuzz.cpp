// Any bytes as a compiled GResource bundle whose interface files are read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backends/linux/BuilderStrings.h"
#include "backends/linux/ResourceBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto files = tarvolen::linux_backend::readResourceFiles(
      std::string(reinterpret_cast<const char*>(data), size), ".ui");
  for (const auto& file : files) (void)tarvolen::linux_backend::readBuilderStrings(file.bytes);
  return 0;
}
