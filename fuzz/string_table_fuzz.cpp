// Any bytes as a ".loctable" string table, read for a Turkish user.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settingsindex/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string matched;
  auto table = tarvolen::parseStringTable(std::string(reinterpret_cast<const char*>(data), size),
                                          {"tr_TR", "tr", "en", "Base"}, &matched);
  if (table) (void)table->find("CFBundleDisplayName");
  return 0;
}
