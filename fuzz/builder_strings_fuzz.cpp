// Any bytes as a GtkBuilder file or a key binding list, and their labels as shown.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backends/linux/BuilderStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvolen::linux_backend;
  std::string_view xml(reinterpret_cast<const char*>(data), size);
  for (const auto& string : readBuilderStrings(xml)) (void)displayedText(string.msgid);
  (void)readKeybindingStrings(xml);
  (void)displayedText(xml);
  return 0;
}
