// Any bytes as a property list: parsed, then every dictionary walked and every string read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settingsindex/PropertyList.h"

namespace {

void walk(tarvolen::PropertyList::Node node, int depth) {
  using tarvolen::PropertyList;
  if (depth > 64) return;
  (void)PropertyList::stringValue(node);
  PropertyList::forEachEntry(node, [&](const std::string& key, PropertyList::Node value) {
    (void)PropertyList::dictionaryValue(node, key);
    walk(value, depth + 1);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto list = tarvolen::PropertyList::parse(std::string(reinterpret_cast<const char*>(data), size));
  if (list) walk(list->root(), 0);
  return 0;
}
