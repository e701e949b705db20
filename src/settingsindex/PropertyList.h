#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvolen {

// A parsed property list (binary or XML) that owns its libplist tree. Nodes are passed around as
// opaque pointers so that callers need not include libplist.
class PropertyList {
 public:
  using Node = void*;

  // The whole file parsed; none when it cannot be read or parsed.
  static std::optional<PropertyList> read(const std::filesystem::path& file);
  static std::optional<PropertyList> parse(const std::string& bytes);

  Node root() const { return root_.get(); }

  static bool isDictionary(Node node);
  // The value under `key` of a dictionary node; null when absent or when `node` is no dictionary.
  static Node dictionaryValue(Node node, const std::string& key);
  static std::optional<std::string> stringValue(Node node);
  // Calls `visit` with every key and value of a dictionary node, in the file's order.
  static void forEachEntry(Node dictionary,
                           const std::function<void(const std::string&, Node)>& visit);

 private:
  struct Free {
    void operator()(void* node) const;
  };
  explicit PropertyList(Node root) : root_(root) {}

  std::unique_ptr<void, Free> root_;
};

}  // namespace tarvolen
