#include "settingsindex/PropertyList.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tarvolen {

void PropertyList::Free::operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }

std::optional<PropertyList> PropertyList::read(const std::filesystem::path& file) {
  // Only plain files: a directory or a pipe under a table's name is skipped, not read.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(file.c_str(), "rb"),
                                                        &std::fclose);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  while (auto n = std::fread(buffer, 1, sizeof buffer, in.get())) bytes.append(buffer, n);
  if (std::ferror(in.get())) return std::nullopt;
  return parse(bytes);
}

std::optional<PropertyList> PropertyList::parse(const std::string& bytes) {
  // The parser takes a 32-bit length; a longer file is no property list we could use.
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  if (root == nullptr) return std::nullopt;
  return PropertyList(root);
}

bool PropertyList::isDictionary(Node node) {
  return node != nullptr && plist_get_node_type(static_cast<plist_t>(node)) == PLIST_DICT;
}

PropertyList::Node PropertyList::dictionaryValue(Node node, const std::string& key) {
  if (!isDictionary(node)) return nullptr;
  return plist_dict_get_item(static_cast<plist_t>(node), key.c_str());
}

std::optional<std::string> PropertyList::stringValue(Node node) {
  if (node == nullptr || plist_get_node_type(static_cast<plist_t>(node)) != PLIST_STRING) {
    return std::nullopt;
  }
  // Not plist_get_string_val: it asserts on a string with an embedded NUL, which a damaged file can
  // hold.
  std::uint64_t length = 0;
  const char* value = plist_get_string_ptr(static_cast<plist_t>(node), &length);
  if (value == nullptr) return std::string();
  return std::string(value, static_cast<std::size_t>(length));
}

void PropertyList::forEachEntry(Node dictionary,
                                const std::function<void(const std::string&, Node)>& visit) {
  if (!isDictionary(dictionary)) return;
  auto* node = static_cast<plist_t>(dictionary);
  // libplist asserts when it hands out a key holding U+0000, which a damaged binary list can hold.
  // Its XML writer cuts keys there, so the keys come from an XML copy of the dictionary, and each
  // value from the dictionary itself, whose lookups compare keys up to U+0000 as well.
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(node, &xml, &length);
  if (xml == nullptr) return;
  plist_t copy = nullptr;
  plist_from_xml(xml, length, &copy);
  plist_to_xml_free(xml);
  std::unique_ptr<void, Free> ownedCopy(copy);
  if (!isDictionary(copy)) return;
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(copy, &iter);
  if (iter == nullptr) return;
  std::unique_ptr<void, decltype(&std::free)> ownedIter(iter, &std::free);
  for (;;) {
    char* rawKey = nullptr;
    plist_t ignored = nullptr;
    plist_dict_next_item(copy, iter, &rawKey, &ignored);
    if (rawKey == nullptr) break;
    std::string key(rawKey);
    std::free(rawKey);
    if (auto value = plist_dict_get_item(node, key.c_str())) visit(key, value);
  }
}

}  // namespace tarvolen
