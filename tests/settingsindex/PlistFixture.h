/*
 * Builds property list trees in memory with libplist and writes them below a temporary directory,
 * so that tests read real files. `str` and `dict` make nodes, each value passes into the
 * dictionary it is set on, and `writePlist` consumes the finished root. A tree is therefore
 * written once and not touched afterwards.
 */
#pragma once

#include <plist/plist.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Writes extension trees of the system's layout for the tests: bundles with an information list and
// string tables, as binary (or XML) property lists.
namespace tarvolen::fixture {

namespace fs = std::filesystem;

inline plist_t str(const std::string& value) { return plist_new_string(value.c_str()); }

inline plist_t dict(std::initializer_list<std::pair<std::string, plist_t>> items) {
  // The dictionary owns the values set on it, so nested calls form one tree that a single
  // plist_free of the root releases.
  plist_t d = plist_new_dict();
  for (const auto& [key, value] : items) plist_dict_set_item(d, key.c_str(), value);
  return d;
}

// Takes ownership of `root`.
inline void writePlist(const fs::path& file, plist_t root, bool binary = true) {
  char* bytes = nullptr;
  uint32_t length = 0;
  if (binary)
    plist_to_bin(root, &bytes, &length);
  else
    plist_to_xml(root, &bytes, &length);
  fs::create_directories(file.parent_path());
  // The unnamed stream closes at the end of this statement, so the file is written out before the
  // caller reads it.
  std::ofstream(file, std::ios::binary).write(bytes, length);
  if (binary)
    plist_to_bin_free(bytes);
  else
    plist_to_xml_free(bytes);
  plist_free(root);
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// The information list of a settings extension.
inline plist_t settingsInfo(const std::string& identifier, const std::string& displayName = {},
                            const std::string& extensionPoint = "com.apple.Settings.extension.ui") {
  plist_t info = dict(
      {{"EXAppExtensionAttributes", dict({{"EXExtensionPointIdentifier", str(extensionPoint)}})}});
  // An empty identifier or name leaves its key out altogether, so a test can make a bundle without
  // one.
  if (!identifier.empty()) plist_dict_set_item(info, "CFBundleIdentifier", str(identifier));
  if (!displayName.empty()) plist_dict_set_item(info, "CFBundleDisplayName", str(displayName));
  return info;
}

inline fs::path resources(const fs::path& bundle) { return bundle / "Contents" / "Resources"; }

// A fresh directory removed with the fixture.
class TempDir {
 public:
  TempDir() {
    std::random_device device;
    path_ = fs::temp_directory_path() /
            ("tarvolen-settings-" + std::to_string(device()) + "-" + std::to_string(device()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would remove the directory while the first object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace tarvolen::fixture
